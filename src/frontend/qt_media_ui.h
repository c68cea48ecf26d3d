#pragma once
// What image loading and the boot ask of the window: message boxes, the open-file dialog,
// the chooser of an archive entry, the window title, the picture with no game and the
// settings write.

#include <QWidget>
#include <functional>

#include "media/media_ui.h"

namespace varn {

class QtMediaUi : public MediaUi {
  public:
    QtMediaUi(QWidget* owner, std::function<void()> write_settings,
              std::function<void()> clear_picture = {})
        : owner_(owner),
          write_settings_(std::move(write_settings)),
          clear_picture_(std::move(clear_picture)) {}

    void message_box(const std::string& text) override;
    // The message, and on a second line where the file was looked for and what to do.
    void system_rom_missing(SystemRom rom, const std::string& text) override;
    std::optional<FileChoice> open_file_dialog(const std::string& initial_folder,
                                               const std::vector<FileFilter>& filters,
                                               u32 filter_index) override;
    std::optional<FileChoice> save_file_dialog(const std::string& initial_folder,
                                               const std::vector<FileFilter>& filters,
                                               u32 filter_index) override;
    std::optional<std::string> choose_entry(const std::string& title,
                                            const std::vector<std::string>& entries) override;
    void set_title(const std::string& title) override;
    void show_no_game() override;
    void ini_write() override { write_settings_(); }

  private:
    enum class Kind { kOpen, kSave };
    std::optional<FileChoice> file_dialog(Kind kind, const std::string& initial_folder,
                                          const std::vector<FileFilter>& filters, u32 filter_index);

    QWidget* owner_;
    std::function<void()> write_settings_;
    std::function<void()> clear_picture_;
};

}  // namespace varn
