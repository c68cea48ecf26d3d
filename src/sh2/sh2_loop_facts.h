#pragma once
// SH-2 waiting loops, the instruction facts: what each instruction word is (a delayed branch,
// an SR load, a branch on T, register-only), which registers it names and which it gives a
// value unread, and the memory operand it reaches, all from the handler the core's own opcode
// table runs for it (its pattern list, sh2_ops_handlers.h), never from a second decoder.
// May touch: nothing (the facts of words, read from the core's table and built once).

#include <array>

#include "sh2/sh2_loop_records.h"

namespace varn::sh2_loops {

// Instructions with a delay slot.
bool is_delayed_branch(u32 ir);
// Instructions that load SR.
bool is_sr_load(u32 ir);
// A branch on T (BT, BF, BT/S, BF/S): taken where T is `on_true`, with a slot where `slotted`.
bool is_branch_on_t(u32 ir, bool& on_true, bool& slotted);
// Whether instruction `ir` reads and changes nothing but registers, T not read (`sets_t`
// where it sets T by a test: TST, CMP/EQ): what a round whose exit is worked out may be made
// of besides its read and its branch.
bool register_only(u32 ir, bool& sets_t);
// Whether instruction `ir` might read or write register `x`.
bool may_touch(u32 ir, u32 x);
// Whether `ir` gives register `x` a value without reading it first.
bool overwrites(u32 ir, u32 x);
// The general registers instruction `ir` reads or writes (bit x: Rx), as its encoding names
// them (R0 where it is implied); every one for a word the core does not carry.
u32 regs_used(u32 ir);
// The memory operand of instruction `ir` at SH-2 address `pc`, with the registers `r` and GBR
// as they stand before it: which the round may hold (kRefused for instructions that read and
// store one location, the MAC instructions, exceptions and SLEEP, a word the core does not
// carry, and a PC-relative operand in a delay slot, whose base is the branch target).
struct Sh2LoopOperand {
    u8 kind  = kNone;
    u32 addr = 0;
    u32 size = 0;
};
Sh2LoopOperand operand(u32 ir, u32 pc, const std::array<u32, 16>& r, u32 gbr, bool slot);
// Whether every instruction of the core's pattern list has its facts here: what it names and
// reaches (an instruction added to the core without them is refused in every round).
bool has_all_facts();

}  // namespace varn::sh2_loops
