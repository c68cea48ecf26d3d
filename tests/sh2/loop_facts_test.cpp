// The instruction facts the waiting loops take from the core's opcode table: which words are
// delayed branches, SR loads, branches on T and register-only instructions, with the words
// beside each form that are not, which registers a word gives a value unread, and which it
// names at all.

#include "sh2/sh2_loop_reading.h"
#include "sh2/sh2_test_support.h"

namespace varn {
namespace {

struct FactCase {
    const char* what;
    u16 word;
    // `sets_t` is compared for every row, so a row that is not register-only expects it false:
    // register_only must then leave it false or clear it.
    bool delayed, sr_load, branch_on_t, on_true, register_only, sets_t;
};

// Each recognised form sits beside a word of its group that lacks the fact: LDC to GBR beside LDC
// to SR, CMP/HS beside CMP/EQ, OR beside AND, SHLL beside SHLL2, and the illegal word answers
// false to every query.
constexpr FactCase kFactCases[] = {
    {"BT", 0x8905, false, false, true, true, false, false},
    {"BF", 0x8BFE, false, false, true, false, false, false},
    {"BT/S", 0x8D05, true, false, true, true, false, false},
    {"BF/S", 0x8FFE, true, false, true, false, false, false},
    {"BRA", 0xAFFE, true, false, false, false, false, false},
    {"BSR", 0xB010, true, false, false, false, false, false},
    {"BRAF R3", 0x0323, true, false, false, false, false, false},
    {"BSRF R3", 0x0303, true, false, false, false, false, false},
    {"JMP @R2", 0x422B, true, false, false, false, false, false},
    {"JSR @R2", 0x420B, true, false, false, false, false, false},
    {"RTS", 0x000B, true, false, false, false, false, false},
    {"RTE", 0x002B, true, false, false, false, false, false},
    {"TRAPA", 0xC320, false, false, false, false, false, false},
    {"LDC R1,SR", 0x410E, false, true, false, false, false, false},
    {"LDC.L @R1+,SR", 0x4107, false, true, false, false, false, false},
    {"LDC R1,GBR", 0x411E, false, false, false, false, false, false},
    {"LDC.L @R1+,GBR", 0x4117, false, false, false, false, false, false},
    {"TST R1,R2", 0x2218, false, false, false, false, true, true},
    {"TST #imm,R0", 0xC801, false, false, false, false, true, true},
    {"CMP/EQ #imm,R0", 0x8801, false, false, false, false, true, true},
    {"CMP/EQ R1,R2", 0x3210, false, false, false, false, true, true},
    {"CMP/HS R1,R2", 0x3212, false, false, false, false, false, false},
    {"NOP", 0x0009, false, false, false, false, true, false},
    {"MOV #imm,R3", 0xE3FF, false, false, false, false, true, false},
    {"ADD #imm,R3", 0x7301, false, false, false, false, true, false},
    {"MOV R1,R2", 0x6213, false, false, false, false, true, false},
    {"EXTU.B", 0x621C, false, false, false, false, true, false},
    {"EXTS.W", 0x621F, false, false, false, false, true, false},
    {"AND R1,R2", 0x2219, false, false, false, false, true, false},
    {"AND #imm,R0", 0xC90F, false, false, false, false, true, false},
    {"OR R1,R2", 0x221B, false, false, false, false, false, false},
    {"SHLL2", 0x4208, false, false, false, false, true, false},
    {"SHLR16", 0x4229, false, false, false, false, true, false},
    {"SHLL", 0x4200, false, false, false, false, false, false},
    {"NOT", 0x6217, false, false, false, false, false, false},
    {"MOV.L @R1,R2", 0x6212, false, false, false, false, false, false},
    {"illegal word", 0xFFFF, false, false, false, false, false, false},
};

// Whether a word gives register `x` a value without reading it first.
struct OverwriteCase {
    const char* what;
    u16 word;
    // Index of the register asked about, 0 to 15.
    u32 x;
    bool overwrites;
};

// The destination alone counts as overwritten only when nothing reads it first, so rows where the
// destination is also the address register are false, as are the post-increment load, the add and
// the store. Rows repeating a word with another `x` show that only the named destination counts.
constexpr OverwriteCase kOverwriteCases[] = {
    {"MOV #imm,R3", 0xE3FF, 3, true},
    {"MOV #imm,R3 of R2", 0xE3FF, 2, false},
    {"MOV.L @(disp,PC),R2", 0xD201, 2, true},
    {"MOV.W @(disp,PC),R2", 0x9201, 2, true},
    {"MOV.L @R1,R3", 0x6312, 3, true},
    {"MOV.L @R3,R3 reads it", 0x6332, 3, false},
    {"MOV.L @(disp,R1),R3", 0x5312, 3, true},
    {"NEG R1,R3", 0x631B, 3, true},
    {"MOV.L @R1+,R3 (post-increment)", 0x6316, 3, false},
    {"MOV.B @(disp,R1),R0", 0x8414, 0, true},
    {"MOV.B @(disp,R0),R0 reads it", 0x8404, 0, false},
    {"MOV.L @(disp,GBR),R0", 0xC610, 0, true},
    {"MOVA", 0xC710, 0, true},
    {"MOVA of R1", 0xC710, 1, false},
    {"ADD #imm,R3", 0x7301, 3, false},
    {"MOV.W R1,@(disp,GBR) stores", 0xC110, 0, false},
};

// Adds nothing to Sh2Test; it only names the suite.
class LoopFactsTest : public test::Sh2Test {};

TEST_F(LoopFactsTest, InstructionFactsFollowTheOpcodeTable) {
    using namespace sh2_loops;
    for (const FactCase& c : kFactCases) {
        // A failing expectation names the row's mnemonic, since the loop shares one test body.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(is_delayed_branch(c.word), c.delayed);
        EXPECT_EQ(is_sr_load(c.word), c.sr_load);
        // Both outputs start false and are read only when the call answers true, so what it writes
        // to them for other words is not checked.
        bool on_true = false, slotted = false;
        EXPECT_EQ(is_branch_on_t(c.word, on_true, slotted), c.branch_on_t);
        if (c.branch_on_t) {
            EXPECT_EQ(on_true, c.on_true);
            // The delayed column also stands for the slot flag, so a branch on T must report a
            // slot exactly when it is a delayed branch: BT/S and BF/S, not BT and BF.
            EXPECT_EQ(slotted, c.delayed);
        }
        bool sets_t = false;
        EXPECT_EQ(register_only(c.word, sets_t), c.register_only);
        EXPECT_EQ(sets_t, c.sets_t);
    }
}

TEST_F(LoopFactsTest, OverwritesFollowsTheOpcodeTable) {
    for (const OverwriteCase& c : kOverwriteCases) {
        SCOPED_TRACE(c.what);
        // The same word is asked about different registers in separate rows, so the answer must
        // depend on `x`, not on the word alone.
        EXPECT_EQ(sh2_loops::overwrites(c.word, c.x), c.overwrites);
    }
}

// The registers a word names, R0 where implied; every one for a word the core does not carry.
struct RegsCase {
    const char* what;
    u16 word;
    // Bit n stands for Rn: 0b1011 for MOV.L R1,@(R0,R3) is R0, R1 and R3, and 0b100001 for MOV.W
    // R0,@(2,R5) is R0 and R5.
    u32 regs;
};

// Words that name no general register, such as the branches and TRAPA, give 0; the illegal word
// gives all sixteen bits, 0xFFFF.
constexpr RegsCase kRegsCases[] = {
    {"MOV.L R1,@(R0,R3)", 0x0316, 0b1011},
    {"MOV.B @(4,R1),R0", 0x8414, 0b0011},
    {"MOV.W R0,@(2,R5)", 0x8151, 0b100001},
    {"MOV.L @(disp,GBR),R0", 0xC610, 0b1},
    {"CMP/EQ #imm,R0", 0x8801, 0b1},
    {"LDC.L @R2+,GBR", 0x4217, 0b100},
    {"STS PR,R7", 0x072A, 0b10000000},
    {"MAC.W @R1+,@R2+", 0x421F, 0b110},
    {"ADD #imm,R3", 0x7301, 0b1000},
    {"BT", 0x8905, 0},
    {"BRA", 0xAFFE, 0},
    {"TRAPA", 0xC320, 0},
    {"illegal word", 0xFFFF, 0xFFFF},
};

TEST_F(LoopFactsTest, RegistersNamedFollowTheOpcodeTable) {
    // Checked once before the per-word masks: the failure message blames an instruction of the
    // pattern list that has no facts.
    EXPECT_TRUE(sh2_loops::has_all_facts()) << "an instruction of the pattern list has no facts";
    for (const RegsCase& c : kRegsCases) {
        SCOPED_TRACE(c.what);
        // The mask is compared whole, so naming one register too many fails as surely as one too
        // few.
        EXPECT_EQ(sh2_loops::regs_used(c.word), c.regs);
    }
}

}  // namespace
}  // namespace varn
