#pragma once
// The machine side of the option commands: region lines, controller ports, frame skip,
// render mode and the emulation thread's pause requests. The rest of the option host stays
// empty here; the window derives from it and fills in the display, sound and dialog parts.

#include "settings/option_host.h"

namespace varn {

class MachineOptionHost : public OptionHost {
  public:
    void pause_request(u32 reasons) override;
    void resume_request(u32 reasons) override;
    void set_console_lines(u32 pal, u32 overseas) override;
    void set_scd_region(u32 region) override;
    void input_apply_config() override;
    void set_frame_skip_level(u32 level) override;
    void set_scanline_render(bool on) override;
};

}  // namespace varn
