// The earlier machine's controller devices: the joystick source and the mouse and Menacer
// ports.

#include <vector>

#include "genesis/io/controller_ports.h"
#include "genesis/io/input_devices.h"
#include "genesis/io/input_update.h"
#include "genesis/vdp/render_output.h"
#include "legacy/emu_thread_v024.h"
#include "legacy_machine_support.h"
#include "settings/key_map.h"

namespace varn::test {
namespace {

class LegacyInputTest : public LegacyMachineFixture {
  protected:
    void SetUp() override {
        LegacyMachineFixture::SetUp();
        input_reset_records();
        input_update_reset();
        key_maps_load_defaults();
        emu_thread_bind_v024();
        cfg_set(cfg_input_device[0], kSourceJoystick);
        input_power_on();
    }
    void TearDown() override {
        cfg_set(cfg_input_device[0], kSourceKeyboard);
        for (u32 p = 0; p < kPorts; ++p) port_device_type[p].store(kPortPad3);
        input_update_reset();
        LegacyMachineFixture::TearDown();
    }
    void frame(u32 port_type, const HostInputState& input) {
        port_device_type[0].store(port_type);
        host.set_input(input);
        input_frame_update(host);
    }
    RecordingHost host;
};

TEST_F(LegacyInputTest, JoystickDirectionsAgainstTheCentreWithoutDeadZoneOrMovement) {
    struct Case {
        u32 x, y;
        u8 h;  // the pad's TH-high byte: 0x40 | C B Right Left Down Up, active low
    };
    const Case cases[] = {
        {0x8000, 0x8000, 0x7F},   // at the centre: nothing
        {0x8000, 0x7FFF, 0x7E},   // one below: Up
        {0x8001, 0x8000, 0x77},   // one right: Right
        {0x0000, 0xFFFF, 0x79},   // Left and Down
        {0x18000, 0x8000, 0x7F},  // only the low 16 bits count
    };
    for (const Case& c : cases) {
        HostInputState input;
        input.joystick.x = c.x;
        input.joystick.y = c.y;
        frame(kPortPad3, input);
        EXPECT_EQ(controller_ports[0].pad_seq[0], c.h) << std::hex << c.x << " " << c.y;
    }
    // The buttons come from the slot's offsets (A is button 0 by default).
    HostInputState input;
    input.joystick.buttons[0] = 0x80;
    frame(kPortPad3, input);
    EXPECT_EQ(controller_ports[0].pad_seq[1] & 0x10, 0);

    // A gun fed by the joystick does not move: the stick gives directions only.
    input.joystick.x = 0xFFFF;
    for (int i = 0; i < 4; ++i) frame(kPortGunC, input);
    EXPECT_EQ(controller_ports[0].gun_x, 0u);
}

TEST_F(LegacyInputTest, MouseAndMenacerAnswerTheFixedIdleSequence) {
    cfg_set(cfg_input_device[0], kSourceMouse);
    HostInputState input;
    input.mouse.dx         = 40;
    input.mouse.dy         = -7;
    input.mouse.buttons[0] = 0x80;
    const std::vector<u8> fixed(std::begin(kMouseSequenceV024), std::end(kMouseSequenceV024));
    for (const u32 type : {kPortMouse, kPortGunB}) {
        controller_ports[0].mouse_seq.fill(0xEE);
        overlay_text.text[0] = 0;
        frame(type, input);
        EXPECT_EQ(std::vector<u8>(controller_ports[0].mouse_seq.begin(),
                                  controller_ports[0].mouse_seq.end()),
                  fixed)
            << type;
        EXPECT_EQ(overlay_text.text[0], 0) << "no gun cursor";
        EXPECT_EQ(controller_ports[0].gun_x, 0u);
    }
}

}  // namespace
}  // namespace varn::test
