#pragma once
// What image loading and the boot ask of the user interface: message boxes, the open-file
// dialog, the chooser of an archive entry, the window title and the settings writer. The
// window program fills this in; the headless runner and the tests use their own.

#include <optional>
#include <string>
#include <vector>

#include "base/types.h"
#include "media/system_roms.h"

namespace varn {

// One file-dialog filter: its description and its pattern list ("*.BIN;*.SMD").
struct FileFilter {
    std::string description;
    std::string patterns;
};

struct FileChoice {
    std::string path;
    u32 filter_index = 1;  // 1-based, as the dialog reports it
};

// The window title while no game runs.
inline constexpr const char* kNoGameTitle = "VARN";

class MediaUi {
  public:
    virtual ~MediaUi() = default;

    virtual void message_box(const std::string& text) = 0;
    // A system ROM file that could not be opened; `text` is the message ("PATH not found.").
    // Shown as it is unless the interface has more to say.
    virtual void system_rom_missing(SystemRom rom, const std::string& text) {
        (void)rom;
        message_box(text);
    }
    // The open-file dialog; none when cancelled.
    virtual std::optional<FileChoice> open_file_dialog(const std::string& initial_folder,
                                                       const std::vector<FileFilter>& filters,
                                                       u32 filter_index) = 0;
    // The save-file dialog (a name that need not exist; replacing one is confirmed); none
    // when cancelled. Without a window it answers as the open dialog does.
    virtual std::optional<FileChoice> save_file_dialog(const std::string& initial_folder,
                                                       const std::vector<FileFilter>& filters,
                                                       u32 filter_index) {
        return open_file_dialog(initial_folder, filters, filter_index);
    }
    // The Load File chooser of archive entries, titled with the filter's description; the
    // chosen entry or none when cancelled.
    virtual std::optional<std::string> choose_entry(const std::string& title,
                                                    const std::vector<std::string>& entries) = 0;
    // Whether the entry to load was chosen before the load (the runner's option): the chooser
    // is asked then even when only one entry fits, so that a choice that fits none is refused.
    virtual bool entry_chosen_beforehand() const { return false; }
    virtual void set_title(const std::string& title) = 0;
    // No game runs any more (it was closed): the title without a game's name and, in a
    // window, no picture, as before the first game.
    virtual void show_no_game() { set_title(kNoGameTitle); }
    // Writes the settings file (the Load ROM command keeps its folder and filter at once).
    virtual void ini_write() = 0;
};

// No window: messages go to standard error, the "dialogs" answer with what was decided
// beforehand (the runner's options stand for the user's choices).
class HeadlessUi : public MediaUi {
  public:
    void message_box(const std::string& text) override;
    std::optional<FileChoice> open_file_dialog(const std::string& initial_folder,
                                               const std::vector<FileFilter>& filters,
                                               u32 filter_index) override;
    std::optional<std::string> choose_entry(const std::string& title,
                                            const std::vector<std::string>& entries) override;
    bool entry_chosen_beforehand() const override { return entry.has_value(); }
    void set_title(const std::string& title) override { title_ = title; }
    void ini_write() override {}

    // The answers: the file the dialog returns (none: cancel) and the entry to choose (one
    // that is not offered is refused, and the entries offered are listed).
    std::optional<FileChoice> file;
    std::optional<std::string> entry;
    const std::string& title() const { return title_; }

  private:
    std::string title_;
};

// The interface in use; a headless one until the front end sets its own.
MediaUi& media_ui();
void media_set_ui(MediaUi* ui);

}  // namespace varn
