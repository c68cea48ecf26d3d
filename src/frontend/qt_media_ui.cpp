/*
 * Gives the media code its user interface through the Qt toolkit: warning boxes over the owner
 * window, open and save file dialogs, an archive entry chooser, the window title, and clearing the
 * picture when no game is loaded. Both file dialogs go through file_dialog, which builds the
 * toolkit's filter strings and maps the chosen filter back to a 1-based index, the same numbering
 * it takes in.
 */
#include "frontend/qt_media_ui.h"

#include <QFileDialog>
#include <QStringList>

#include "frontend/dialogs/dialogs.h"
#include "frontend/window_main.h"

namespace varn {

void QtMediaUi::message_box(const std::string& text) { warning_box(owner_, text); }

void QtMediaUi::system_rom_missing(SystemRom rom, const std::string& text) {
    // The hint for the missing system ROM goes on its own line below the message.
    message_box(text + "\n" + system_rom_missing_hint(rom));
}

std::optional<FileChoice> QtMediaUi::open_file_dialog(const std::string& initial_folder,
                                                      const std::vector<FileFilter>& filters,
                                                      u32 filter_index) {
    return file_dialog(Kind::kOpen, initial_folder, filters, filter_index);
}

std::optional<FileChoice> QtMediaUi::save_file_dialog(const std::string& initial_folder,
                                                      const std::vector<FileFilter>& filters,
                                                      u32 filter_index) {
    return file_dialog(Kind::kSave, initial_folder, filters, filter_index);
}

std::optional<FileChoice> QtMediaUi::file_dialog(Kind kind, const std::string& initial_folder,
                                                 const std::vector<FileFilter>& filters,
                                                 u32 filter_index) {
    // "Description (*.BIN *.SMD)" per filter, as the toolkit's dialog writes them.
    QStringList names;
    for (const FileFilter& f : filters) {
        QString patterns = QString::fromStdString(f.patterns);
        // A pattern list such as "*.BIN;*.SMD" becomes "*.BIN *.SMD", the space-separated form the
        // toolkit expects.
        patterns.replace(';', ' ');
        names << QString::fromStdString(f.description) + " (" + patterns + ")";
    }
    // filter_index counts from 1; 0 or a value past the last filter means nothing is preselected.
    QString selected     = filter_index >= 1 && filter_index <= static_cast<u32>(names.size())
                               ? names[static_cast<int>(filter_index - 1)]
                               : QString{};
    const QString folder = QString::fromStdString(initial_folder);
    // Replacing an existing file is confirmed by the save dialog itself.
    const QString path =
        kind == Kind::kOpen
            ? QFileDialog::getOpenFileName(owner_, {}, folder, names.join(";;"), &selected)
            : QFileDialog::getSaveFileName(owner_, {}, folder, names.join(";;"), &selected);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty()) return std::nullopt;
    FileChoice choice;
    choice.path         = path.toStdString();
    // indexOf returns -1 when the selected text matches no filter; the clamp to 0 turns that into
    // index 1, so the result always lies between 1 and the filter count whenever any filters were
    // given.
    choice.filter_index = static_cast<u32>(std::max<qsizetype>(names.indexOf(selected), 0) + 1);
    return choice;
}

std::optional<std::string> QtMediaUi::choose_entry(const std::string& title,
                                                   const std::vector<std::string>& entries) {
    return choose_archive_entry(owner_, title, entries);
}

void QtMediaUi::set_title(const std::string& title) {
    // Without an owner window the title is ignored.
    if (owner_ != nullptr) owner_->setWindowTitle(QString::fromStdString(title));
}

void QtMediaUi::show_no_game() {
    // The base class's handling runs first, then the picture is cleared, if a clearing function
    // was given.
    MediaUi::show_no_game();
    if (clear_picture_) clear_picture_();
}

}  // namespace varn
