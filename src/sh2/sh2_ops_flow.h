#pragma once
// SH-2 instruction handlers, the first of their stacked headers (sh2_ops_handlers.h names
// them all): the flows a handler meets its core through, and the halting instructions.
//
// The SH-2 instruction handlers and the pattern list the opcode tables are built from,
// written once for every core that runs SH-2 code. A handler performs its instruction and
// then meets its core's run loop through the core's flow (`I::Flow`, below): how the running
// instruction's address and the base of PC-relative operands are found, how a branch hands
// over its target, what an instruction costs and what SLEEP does.
//
// Cycle counts of the main flow (bit 1 is bit 1 of the instruction's own address; see
// mem_cycles):
//   register-only ALU, shifts, moves, compares, MULS.W/MULU.W, DIV0x, DIV1,
//   LDC/STC to and from registers, LDS/STS PR                        1
//   MUL.L, DMULS.L, DMULU.L, MAC.L, MAC.W, LDC.L                      3
//   memory operands, LDS.L, STS.L, CLRMAC, LDS/STS MACH/MACL          1 / 2
//   STC.L                                                             3 / 2
//   TST.B, AND.B, XOR.B, OR.B #imm,@(R0,GBR)                          3 / 4
//   TAS.B                                                             5 / 4
//   BT, BF                                     3 taken, 1 not taken
//   BT/S, BF/S                                 2 taken, 1 not taken (plus the slot)
//   BRA, BSR, BRAF, BSRF, JMP, JSR, RTS        2 (plus the slot)
//   RTE 4 (plus the slot), TRAPA 8
// A flow with a cost table of its own gives the second value of each cost<I>(main, own).

#include <array>
#include <span>
#include <type_traits>

#include "base/bits.h"
#include "base/pattern_table.h"
#include "base/speed_paths.h"
#include "sh2/sh2_core.h"
#include "sh2/sh2_ops.h"

namespace varn {
namespace sh2 {

// ---------------------------------------------------------------------------------------
// Flows
// ---------------------------------------------------------------------------------------

// The main core's flow (its loop is in sh2.cpp): the handler sets `next` to a branch target
// and returns its cycles, plus kSh2Delayed for a delayed branch, whose slot the loop runs in
// the same slice. An instance without a `Flow` of its own runs with this one.
struct MainFlow {
    template <class I>
    SH2_INLINE static u32 delayed(u32 target, u32 cycles) {
        jump_to<I>(target);
        return cycles + kSh2Delayed;
    }
    // BT/S, BF/S not taken: execution continues after the slot, which still runs.
    template <class I>
    SH2_INLINE static u32 delayed_not_taken(u32 cycles) {
        I::cpu().next = I::cpu().cur + 4;
        return cycles + kSh2Delayed;
    }
    template <class I>
    SH2_INLINE static u32 branch(u32 target, u32 cycles) {
        jump_to<I>(target);
        return cycles;
    }
    // The address execution continues at after the running instruction.
    template <class I>
    SH2_INLINE static u32 following() {
        return next_address<I>();
    }
};

template <class I>
struct FlowOf {
    using type = MainFlow;
};
template <class I>
requires requires { typename I::Flow; }
struct FlowOf<I> {
    using type = typename I::Flow;
};
template <class I>
using Flow = typename FlowOf<I>::type;

// True for a flow with its own cost table and pipeline (instead of the main flow's `next`).
template <class I>
inline constexpr bool kOwnFlow = !std::is_same_v<Flow<I>, MainFlow>;

// An instruction's cycles: the main flow's, or the flow's own table's.
template <class I>
SH2_INLINE u32 cost(u32 main, [[maybe_unused]] u32 own) {
    if constexpr (kOwnFlow<I>) {
        return own;
    } else {
        return main;
    }
}

// ---------------------------------------------------------------------------------------
// Halting instructions
// ---------------------------------------------------------------------------------------

// No handler for this word, and on the main flow SLEEP (which would wait for an interrupt):
// the machine stops.
template <class I>
u32 op_illegal(u32) {
    return halt_at<I>(insn_address<I>());
}
// SLEEP on a flow of its own: what the flow says.
template <class I>
u32 op_sleep(u32) {
    return Flow<I>::template sleep<I>();
}
template <class I>
constexpr Sh2Handler sleep_handler() {
    if constexpr (kOwnFlow<I>) {
        return &op_sleep<I>;
    } else {
        return &op_illegal<I>;
    }
}

}  // namespace sh2
}  // namespace varn
