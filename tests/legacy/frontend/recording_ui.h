#pragma once
// A user interface for the earlier release's file commands in tests: it records the messages
// and the dialogs' filters, and answers the open-file dialog as told.

#include <optional>
#include <string>
#include <vector>

#include "media/media_ui.h"

namespace varn {

class RecordingUi : public MediaUi {
  public:
    void message_box(const std::string& text) override { messages.push_back(text); }
    std::optional<FileChoice> open_file_dialog(const std::string&,
                                               const std::vector<FileFilter>& offered,
                                               u32 index) override {
        filters      = offered;
        filter_index = index;
        ++dialogs;
        return answer;
    }
    std::optional<std::string> choose_entry(const std::string&,
                                            const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void set_title(const std::string&) override {}
    void ini_write() override {}

    std::vector<std::string> messages;
    std::vector<FileFilter> filters;
    u32 filter_index = 0;
    int dialogs      = 0;
    std::optional<FileChoice> answer;
};

}  // namespace varn
