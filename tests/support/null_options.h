#pragma once
// A menu and an option host that do nothing, for the settings readers run without a window
// or a machine (the fuzz targets). The menu refuses a text longer than 255 bytes, as the
// window's does.

#include <span>
#include <string_view>

#include "settings/menu_view.h"
#include "settings/option_host.h"

namespace varn::test {

class NullMenu : public MenuView {
  public:
    bool set_checked(u32, bool) override { return true; }
    bool set_text(u32, std::string_view text) override { return text.size() <= 255; }
    bool set_text_at(std::span<const u32>, std::string_view) override { return true; }
};

class NullOptionHost : public OptionHost {
  public:
    void set_console_lines(u32, u32) override {}
    void set_scd_region(u32) override {}
    void input_apply_config() override {}
    void set_frame_skip_level(u32) override {}
    void set_scanline_render(bool) override {}
};

}  // namespace varn::test
