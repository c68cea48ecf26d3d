#include "genesis/z80/z80_wait_loop.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "genesis/z80/genesis_z80.h"
#include "genesis/z80/genesis_z80_bus.h"
#include "genesis/z80/z80_hold.h"

namespace varn {

Z80WaitStats z80_wait_stats{};
Z80WaitReplay z80_wait_replay{};
Z80WaitPortReads z80_wait_port_reads{};
std::array<u64, kZ80RamSize / 64> z80_wait_loop_places{};

namespace {

// The longest run of instructions looked at before the loop must have closed: a driver's main
// loop with a few calls to delay and tick routines.
constexpr u32 kMaxSteps = 96;
// Code must lie where the fetch reads it in one piece (see GenesisZ80Bus::fetch_direct).
constexpr u32 kCodeEnd = kZ80RamSize - 4;
// The loop's reads: the RAM and the YM2612 page, whose reads change nothing.
constexpr u32 kReadEnd = 0x5000;
// The stores one proof may make (each undone afterwards).
constexpr u32 kMaxStores = 192;
static_assert(kMaxSteps < 256 && kMaxStores < 256, "steps and stores are counted in bytes");

// The bus the proof runs the instructions over: the Genesis Z80's own, but every read of the
// RAM and the YM2612 page noted, every store into the RAM noted with the byte it replaced, and
// everything else (the bank window onto the 68000's bus, the YM2612's writes, the PSG, the
// bank register, the ports) refused without being made. A loop whose stores spread wider than
// a window is looked at again with `unchanging_as_reads`: a store of the value its byte
// already holds changes nothing while the byte keeps that value, and is then noted as a read
// of the byte with that value (a condition of the loop, like its other reads) rather than as a
// store, so that a loop that clears bytes already clear, or calls and pushes onto a stack that
// holds the same words from its last round, need not keep them within its store window. (A
// loop whose stores fit is proven with all of them in its window.)
struct ProofBus : GenesisZ80Bus {
    struct Read {
        u16 at;
        u8 value;
    };
    struct Store {
        u16 step;
        u16 at;
        u8 old;
    };
    static inline std::array<Read, 4 * kMaxSteps> reads{};
    static inline u32 read_count = 0;
    static inline std::array<Store, kMaxStores> stores{};
    static inline u32 store_count          = 0;
    static inline u32 store_lo             = 0;  // the lowest and highest address stored into
    static inline u32 store_hi             = 0;
    static inline u16 step                 = 0;
    static inline bool refused             = false;
    static inline bool spread              = false;  // refused for stores wider than a window
    static inline bool unchanging_as_reads = false;

    // A proof runs on its own record: the frame loop's idle count does not hear of it.
    static void on_self_jump(u32) {}

    static void clear() {
        read_count  = 0;
        store_count = 0;
        step        = 0;
        refused     = false;
        spread      = false;
    }
    static void note_read(u32 at, u8 value) {
        if (read_count == reads.size()) {
            refused = true;
            return;
        }
        reads[read_count++] = {static_cast<u16>(at), value};
    }
    static u8 read_byte(u16 a) {
        if (a >= kReadEnd) {
            refused = true;
            return 0xFF;
        }
        const u8 v = a < kRamEnd ? z80_ram_read_byte(a) : z80_read_byte(a);
        note_read(a < kRamEnd ? (a & kZ80RamMask) : a, v);
        return v;
    }
    // A word in the RAM takes its high byte from the next byte of the 8 KB, as the RAM's own
    // mirroring does; a word elsewhere is not a waiting loop's.
    static u16 read_word(u16 a) {
        if (a >= kRamEnd) {
            refused = true;
            return 0xFFFF;
        }
        const u8 lo = read_byte(a);
        const u8 hi = read_byte(static_cast<u16>((a + 1) & kZ80RamMask));
        return static_cast<u16>(lo | hi << 8);
    }
    static void write_byte(u16 a, u8 v) {
        const u32 at = a & kZ80RamMask;
        if (unchanging_as_reads && a < kRamEnd && z80_ram[at] == v) {
            note_read(at, v);
            return;
        }
        if (store_count == 0) store_lo = store_hi = at;
        store_lo = std::min(store_lo, at);
        store_hi = std::max(store_hi, at);
        // A store outside the RAM, or one that spreads the stores wider than a window.
        if (a >= kRamEnd || store_count == stores.size() ||
            store_hi - store_lo >= kZ80WindowBytes) {
            spread  = a < kRamEnd && store_hi - store_lo >= kZ80WindowBytes;
            refused = true;
            return;
        }
        stores[store_count++] = {step, static_cast<u16>(at), z80_ram[at]};
        z80_ram[at]           = v;
    }
    static void write_word(u16 a, u16 v) {
        if (a >= kRamEnd) {
            refused = true;
            return;
        }
        write_byte(a, static_cast<u8>(v));
        write_byte(static_cast<u16>((a + 1) & kZ80RamMask), static_cast<u8>(v >> 8));
    }
    static u8 port_in(u8 port) {
        refused = true;
        return port;
    }
    static void port_out(u8, u8) { refused = true; }
    static void on_stop() { refused = true; }
};
using ProofZ80 = Z80Core<ProofBus>;

// The record's fields a waiting loop may change: its registers, R and the counts.
Z80LoopRegs regs_of(const z80_cpu_context& c) {
    return {c.af,  c.bc,  c.de,  c.hl,  c.ix, c.iy,   c.sp,   c.pc,
            c.af2, c.bc2, c.de2, c.hl2, c.i,  c.iff1, c.iff2, c.im};
}
void set_regs(z80_cpu_context& c, const Z80LoopRegs& r) {
    c.af   = r.af;
    c.bc   = r.bc;
    c.de   = r.de;
    c.hl   = r.hl;
    c.ix   = r.ix;
    c.iy   = r.iy;
    c.sp   = r.sp;
    c.pc   = r.pc;
    c.af2  = r.af2;
    c.bc2  = r.bc2;
    c.de2  = r.de2;
    c.hl2  = r.hl2;
    c.i    = r.i;
    c.iff1 = r.iff1;
    c.iff2 = r.iff2;
    c.im   = r.im;
}

// A record with the fields a waiting loop changes taken from `to`: equal to `to` when nothing
// else differs. Copied byte for byte, so that padding compares equal too.
bool differs_only_in_loop_fields(const z80_cpu_context& from, const z80_cpu_context& to) {
    z80_cpu_context n;
    std::memcpy(&n, &from, sizeof n);
    set_regs(n, regs_of(to));
    n.r             = to.r;
    n.cycle_counter = to.cycle_counter;
    n.last_tstates  = to.last_tstates;
    n.extra_tstates = to.extra_tstates;
    return std::memcmp(&n, &to, sizeof n) == 0;
}

// The chain of ProvenLoop::last_at a step is in, from its 16-bit registers (a record's or a
// step's; the alternate set too, where a driver may keep its count): equal registers, equal
// key. The keys are many times the steps of the loops kept, so that a state the loops never
// went through seldom finds a chain at all.
constexpr u32 kKeyBits = 12;
constexpr u32 kKeys    = 1u << kKeyBits;
template <class Regs>
u32 regs_key(const Regs& r) {
    auto pair   = [](u16 lo, u16 hi) { return lo | u32{hi} << 16; };
    const u32 h = pair(r.pc, r.af) * 0x9E3779B1u ^ pair(r.bc, r.de) * 0x85EBCA77u ^
                  pair(r.hl, r.sp) * 0xC2B2AE3Du ^ pair(r.ix, r.iy) * 0x27D4EB2Fu ^
                  pair(r.af2, r.bc2) * 0x165667B1u ^ pair(r.de2, r.hl2) * 0xD3A2646Cu;
    return (h * 0xFD7046C5u) >> (32 - kKeyBits);
}

// A proven loop: the registers at each instruction from where the proof started with the
// window's bytes as they stood there, the code it ran (four bytes at each PC, so that a
// changed program is noticed), the bytes it reads outside its window with their values, the
// slice length, and the slices kept while the Z80 went round it.
struct ProvenLoop {
    bool valid      = false;
    u32 count       = 0;
    u32 window_at   = 0;
    u32 window_size = 0;
    std::array<Z80LoopRegs, kMaxSteps> regs{};
    std::array<std::array<u8, kZ80WindowBytes>, kMaxSteps> window{};
    // The steps by their registers, found through a chain per regs_key: `last_at` names the
    // latest step of a key and `before` each step's previous one (entries are step + 1, 0
    // ending a chain), so that looking for a state visits only the steps that may equal it
    // (a delay loop's many rounds at one PC included).
    std::array<u8, kKeys> last_at{};
    std::array<u8, kMaxSteps> before{};
    u32 code_count = 0;
    std::array<u16, 2 * kMaxSteps> code_at{};
    std::array<u32, 2 * kMaxSteps> code{};
    u32 reads = 0;
    std::array<u16, kZ80WaitReads> read_at{};
    std::array<u8, kZ80WaitReads> read_value{};
    s32 budget = 0;
};
// A driver waits in a few loops (or in one loop whose reads change now and then): the last
// few proven stay, with their kept slices.
constexpr u32 kLoops = 4;
std::array<ProvenLoop, kLoops> loops;
std::array<std::array<Z80KeptSlice, 1u << kZ80KeptBits>, kLoops> kept;
std::array<u32, kLoops> stamps{};  // the last stamp given in each loop's kept slices
// For each regs_key, a bit for each loop with a step of that key (mark_loop_places).
std::array<u8, kKeys> loop_keys{};
static_assert(kLoops <= 8, "a bit for each loop in loop_keys");
u32 current_loop = 0;  // the loop of the running stretch
u32 next_loop    = 0;  // the slot the next new proof takes
// The tries that skip a fresh proof after one failed (z80_wait_loop_prove_fresh), at most 63
// for a Genesis wait stretch, which tries once a stretch could begin.
constexpr u32 kMaxFreshBackOff = 63;
u32 fresh_back_off             = 0;
u32 fresh_skip                 = 0;

u8 read_value_of(u32 addr) {
    return addr < GenesisZ80Bus::kRamEnd ? z80_ram_read_byte(addr)
                                         : GenesisZ80Bus::read_byte(static_cast<u16>(addr));
}

// The proven loop's reads give the values it was proven with and its code is unchanged.
bool reads_and_code_hold(const ProvenLoop& p) {
    for (u32 k = 0; k < p.reads; ++k) {
        if (read_value_of(p.read_at[k]) != p.read_value[k]) return false;
    }
    for (u32 k = 0; k < p.code_count; ++k) {
        if (load_le32(z80_ram.data() + p.code_at[k]) != p.code[k]) return false;
    }
    return true;
}

// Copies a window's `size` bytes: a few, moved byte by byte (cheaper than a call).
inline void copy_window(u8* to, const u8* from, u32 size) {
    for (u32 b = 0; b < size; ++b) to[b] = from[b];
}

// The window's bytes as they stand in the RAM (0 past its length).
std::array<u8, kZ80WindowBytes> window_bytes(u32 at, u32 size) {
    std::array<u8, kZ80WindowBytes> w{};
    copy_window(w.data(), z80_ram.data() + at, size);
    return w;
}

// The Z80's state, with registers `now` of key `key`, is one that the proven loop went
// through: its future is the loop's. The window's bytes past its length are 0 in every step.
bool stands_in(const ProvenLoop& p, const Z80LoopRegs& now, u32 key) {
    for (u32 j1 = p.last_at[key]; j1 != 0; j1 = p.before[j1 - 1]) {
        const u32 i = j1 - 1;
        if (p.regs[i] == now &&
            std::memcmp(p.window[i].data(), z80_ram.data() + p.window_at, p.window_size) == 0)
            return true;
    }
    return false;
}

void take_loop(u32 slot) {
    current_loop        = slot;
    const ProvenLoop& p = loops[slot];
    z80_wait_replay = {kept[slot].data(), p.window_at, p.window_size, &kZ80NoKeptSlice, false, 0};
    Z80WaitPortReads& out = z80_wait_port_reads;
    out.count             = 0;
    for (u32 k = 0; k < p.reads; ++k) {
        if (p.read_at[k] < GenesisZ80Bus::kRamEnd) continue;
        out.at[out.count]    = p.read_at[k];
        out.value[out.count] = p.read_value[k];
        ++out.count;
    }
}

// The byte at `at` as it stood before step `j`: the byte the first store at or after that step
// replaced, or the byte there now when none stored there since.
u8 byte_before_step(u32 at, u32 j) {
    for (u32 k = 0; k < ProofBus::store_count; ++k) {
        const ProofBus::Store& s = ProofBus::stores[k];
        if (s.step >= j && s.at == at) return s.old;
    }
    return z80_ram[at];
}

// Every byte stored so far holds now what it held before step `j`, whose first store is the
// `first`th: those stored only before it hold it still, and for the others the first store
// from there on replaced it. The stores lie within a window from ProofBus::store_lo.
bool stores_came_back(u32 first) {
    u32 seen = 0;
    for (u32 k = first; k < ProofBus::store_count; ++k) {
        const ProofBus::Store& s = ProofBus::stores[k];
        const u32 bit            = 1u << (s.at - ProofBus::store_lo);
        if ((seen & bit) != 0) continue;
        seen |= bit;
        if (s.old != z80_ram[s.at]) return false;
    }
    return true;
}

// Runs the instruction at PC alone, as a slice of its own would, with the paths off (a jump to
// itself goes round once; an EI, which books its time for the next slice, goes on to the
// instruction after it). False when it was refused or changed more than a loop may.
bool step(z80_cpu_context& c) {
    c.slice_budget  = -1;
    c.cycle_counter = 0;
    c.extra_tstates = 0;
    z80_cpu_context before;
    std::memcpy(&before, &c, sizeof before);
    ProofZ80::run<ProofZ80::Paths::kOff>(c);
    return !ProofBus::refused && differs_only_in_loop_fields(before, c);
}

// Notes the code at `pc`: its four bytes are taken when the proof is done (finish_proof).
bool note_code(ProvenLoop& p, u32 pc) {
    if (pc >= kCodeEnd || p.code_count == p.code_at.size()) return false;
    p.code_at[p.code_count++] = static_cast<u16>(pc);
    return true;
}

// From the stores and reads the proof noted: the window (one short run of the RAM, apart from
// the code), each step's window bytes, and the reads outside it with their values. False when
// the stores spread too wide, reach the code, or the reads are too many.
bool finish_proof(ProvenLoop& p) {
    const ProofBus::Store* s = ProofBus::stores.data();
    const u32 n              = ProofBus::store_count;
    if (n != 0) {
        const auto [lo, hi] = std::minmax_element(
            s, s + n,
            [](const ProofBus::Store& a, const ProofBus::Store& b) { return a.at < b.at; });
        p.window_at   = lo->at;
        p.window_size = hi->at - lo->at + 1u;
        if (p.window_size > kZ80WindowBytes) return false;
    }
    // The code once at each place, with its bytes.
    u16* code_end = p.code_at.data() + p.code_count;
    std::sort(p.code_at.data(), code_end);
    p.code_count = static_cast<u32>(std::unique(p.code_at.data(), code_end) - p.code_at.data());
    const u32 w0 = p.window_at, w1 = p.window_at + p.window_size;
    for (u32 k = 0; k < p.code_count; ++k) {
        if (w1 > p.code_at[k] && w0 < p.code_at[k] + 4u) return false;
        p.code[k] = load_le32(z80_ram.data() + p.code_at[k]);
    }
    for (u32 i = 0; i < p.count; ++i) {
        p.window[i] = {};
        for (u32 b = 0; b < p.window_size; ++b) p.window[i][b] = byte_before_step(w0 + b, i);
    }
    for (u32 k = 0; k < ProofBus::read_count; ++k) {
        const ProofBus::Read& r = ProofBus::reads[k];
        if (r.at >= w0 && r.at < w1) continue;  // the window's bytes are the loop's state
        u32 j = 0;
        while (j < p.reads && p.read_at[j] != r.at) ++j;
        if (j < p.reads) continue;
        if (p.reads == p.read_at.size()) return false;
        p.read_at[p.reads]    = r.at;
        p.read_value[p.reads] = r.value;
        ++p.reads;
    }
    return true;
}

// Runs the instructions from the Z80's state one at a time, on the record, until it comes
// back to the registers it had before an earlier instruction with every byte it stored as it
// stood then, and puts the record and the RAM back. True, with the loop in `p`, when it did so
// making only the reads and stores a waiting loop may (finish_proof).
bool prove_afresh(ProvenLoop& p) {
    z80_cpu_context& c = z80_context;
    p.budget           = c.slice_budget;
    z80_cpu_context saved;
    std::memcpy(&saved, &c, sizeof saved);
    ProofBus::clear();
    // The earlier steps with the same registers are found through the loop's chains;
    // each step's first store is noted.
    std::array<u8, kKeys>& last_at    = p.last_at;
    std::array<u8, kMaxSteps>& before = p.before;
    last_at                           = {};
    std::array<u8, kMaxSteps> first_store{};
    bool closed = false;
    for (u32 i = 0; i < kMaxSteps && !closed; ++i) {
        const Z80LoopRegs now = regs_of(c);
        const u32 key         = regs_key(now);
        for (u32 j1 = last_at[key]; j1 != 0 && !closed; j1 = before[j1 - 1]) {
            const u32 j = j1 - 1;
            closed      = p.regs[j] == now && stores_came_back(first_store[j]);
        }
        if (closed) break;
        if (!note_code(p, c.pc)) break;
        // LD A,R and LD R,A: R moves on with the slices, so that a loop reading it would not
        // go round the same way.
        const u32 op = load_le32(z80_ram.data() + c.pc);
        if ((op & 0xFFFF) == 0x5FED || (op & 0xFFFF) == 0x4FED) break;
        // An EI runs on into the instruction after it within the same step.
        if ((op & 0xFF) == 0xFB && !note_code(p, c.pc + 1u)) break;
        p.regs[i]      = now;
        p.count        = i + 1;
        before[i]      = last_at[key];
        last_at[key]   = static_cast<u8>(i + 1);
        first_store[i] = static_cast<u8>(ProofBus::store_count);
        ProofBus::step = static_cast<u16>(i);
        if (!step(c) || c.halted != 0) break;
    }
    const bool fits = closed && finish_proof(p);
    // The stores undone, the last first.
    for (u32 k = ProofBus::store_count; k-- > 0;)
        z80_ram[ProofBus::stores[k].at] = ProofBus::stores[k].old;
    std::memcpy(&c, &saved, sizeof c);
    return fits;
}

// A fresh proof into `p`, its counts cleared first.
bool prove_into(ProvenLoop& p, bool unchanging_as_reads) {
    p.count = p.code_count = p.reads = p.window_at = p.window_size = 0;

    ProofBus::unchanging_as_reads = unchanging_as_reads;
    const bool proven             = prove_afresh(p);
    ProofBus::unchanging_as_reads = false;
    return proven;
}

}  // namespace

namespace {

// The Z80 may start a stretch at its next slice: no interrupt, stop or halt in the way.
bool z80_free_to_wait(const z80_cpu_context& c) {
    return c.status == 0 && c.irq_check == 0 && c.halted == 0 && c.slice_exit == 0;
}

// The loop proven before that the Z80 stands in, with its reads and code as they were, or
// kLoops.
u32 known_loop() {
    const z80_cpu_context& c = z80_context;
    const u32 key            = regs_key(c);
    for (u32 l = 0, m = loop_keys[key]; m != 0; ++l, m >>= 1) {
        const ProvenLoop& p = loops[l];
        if ((m & 1) == 0 || p.budget != c.slice_budget) continue;
        if (stands_in(p, regs_of(c), key) && reads_and_code_hold(p)) return l;
    }
    return kLoops;
}

void mark_loop_places() {
    z80_wait_loop_places = {};
    loop_keys            = {};
    for (u32 l = 0; l < kLoops; ++l) {
        const ProvenLoop& p = loops[l];
        if (!p.valid) continue;
        for (u32 key = 0; key < p.last_at.size(); ++key) {
            if (p.last_at[key] != 0) loop_keys[key] |= static_cast<u8>(1u << l);
        }
        for (u32 i = 0; i < p.count; ++i) {
            const u32 pc = p.regs[i].pc;
            if (pc < kZ80RamSize) z80_wait_loop_places[pc / 64] |= u64{1} << (pc % 64);
        }
    }
}

}  // namespace

bool z80_wait_loop_known() { return z80_free_to_wait(z80_context) && known_loop() < kLoops; }

bool z80_wait_loop_take_known() {
    if (!z80_free_to_wait(z80_context)) return false;
    const u32 l = known_loop();
    if (l == kLoops) return false;
    take_loop(l);
    return true;
}

bool z80_wait_loop_prove() {
    return z80_wait_loop_take_known() || z80_wait_loop_prove_fresh(kMaxFreshBackOff);
}

bool z80_wait_loop_prove_fresh(u32 most_skipped) {
    if (!z80_free_to_wait(z80_context)) return false;
    // A fresh proof costs as much as many slices: after one that failed (the driver at work)
    // the next are spaced out, doubling up to a limit.
    if (fresh_skip != 0) {
        --fresh_skip;
        return false;
    }
    static ProvenLoop p;  // large: kept out of the stack, and only its counts cleared
    if (!prove_into(p, false) && !(ProofBus::spread && prove_into(p, true))) {
        fresh_back_off = std::min(2 * fresh_back_off + 1, most_skipped);
        fresh_skip     = fresh_back_off;
        return false;
    }
    fresh_back_off    = 0;
    p.valid           = true;
    loops[next_loop]  = p;
    kept[next_loop]   = {};  // the kept slices belong to the loop they were made in
    stamps[next_loop] = 0;
    take_loop(next_loop);
    next_loop = (next_loop + 1) % kLoops;
    mark_loop_places();
    return true;
}

bool z80_wait_reads_hold() { return reads_and_code_hold(loops[current_loop]); }

namespace {

// The Z80's state as a kept slice holds it.
Z80LoopState state_now() {
    const z80_cpu_context& c = z80_context;
    const Z80WaitReplay& r   = z80_wait_replay;
    return {regs_of(c), c.extra_tstates, c.cycle_counter, window_bytes(r.window_at, r.window_size)};
}

// The first of the two slots a state's slice may be kept in (two, so that two states whose
// slots meet do not push each other out every round).
u32 kept_slot(const Z80LoopState& s) {
    std::array<u32, sizeof s / 4> w;
    std::memcpy(w.data(), &s, sizeof s);
    u64 h = 0;
    for (const u32 x : w) {
        h = (h ^ x) * 0x9E3779B97F4A7C15ull;
        h ^= h >> 29;
    }
    return static_cast<u32>((h * 0xBF58476D1CE4E5B9ull) >> (64 - kZ80KeptBits)) & ~1u;
}

// The slice in `slot` follows the one the Z80 stood at the end of: chained, and the Z80 now
// stands at its end.
void link_to(u32 slot) {
    Z80WaitReplay& r = z80_wait_replay;
    Z80KeptSlice& k  = r.kept[slot];
    if (r.cur != &kZ80NoKeptSlice) {
        Z80KeptSlice& cur = r.kept[r.cur - r.kept];
        cur.next          = &k;
        cur.next_stamp    = k.stamp;
    }
    r.cur = &k;
}

}  // namespace

bool z80_wait_slice_run() {
    z80_cpu_context& c = z80_context;
    z80_cpu_context before;
    std::memcpy(&before, &c, sizeof before);
    const Z80LoopState from = state_now();
    z80_run_paths_on();
    ++z80_wait_stats.run;
    // A slice that took an interrupt moves only registers too: it is never kept (a stretch ends
    // before one is due; this is the guard).
    if (before.irq_check != 0 || !differs_only_in_loop_fields(before, c)) return false;
    Z80WaitReplay& r = z80_wait_replay;
    // An empty slot of the two, else the one kept longer ago.
    u32 slot       = kept_slot(from);
    u32& stamp     = stamps[current_loop];
    const u32 age0 = stamp - r.kept[slot].stamp, age1 = stamp - r.kept[slot + 1].stamp;
    if (r.kept[slot].stamp != 0 && (r.kept[slot + 1].stamp == 0 || age1 > age0)) ++slot;
    if (++stamp == 0) ++stamp;
    if (r.cur == &r.kept[slot]) r.cur = &kZ80NoKeptSlice;  // its slice is gone
    r.kept[slot] = {.stamp        = stamp,
                    .r_delta      = static_cast<u8>(c.r - before.r),
                    .next         = nullptr,
                    .next_stamp   = 0,
                    .last_tstates = c.last_tstates,
                    .from         = from,
                    .to           = state_now()};
    link_to(slot);
    return true;
}

void z80_wait_write_record(const Z80KeptSlice& k, u8 r_steps) {
    z80_cpu_context& c = z80_context;
    set_regs(c, k.to.regs);
    const Z80WaitReplay& r = z80_wait_replay;
    copy_window(z80_ram.data() + r.window_at, k.to.window.data(), r.window_size);
    c.extra_tstates = k.to.extra;
    c.cycle_counter = k.to.counter;
    c.last_tstates  = k.last_tstates;
    c.r             = static_cast<u8>(c.r + r_steps);
}

bool z80_wait_slice_slow() {
    z80_wait_catch_up();
    const Z80KeptSlice* k = z80_wait_find();
    if (k == nullptr) return z80_wait_slice_run();
    z80_wait_write_record(*k, k->r_delta);
    ++z80_wait_stats.replayed;
    return true;
}

const Z80KeptSlice* z80_wait_find() {
    const Z80LoopState s = state_now();
    const u32 first      = kept_slot(s);
    for (u32 slot = first; slot < first + 2; ++slot) {
        const Z80KeptSlice& k = z80_wait_replay.kept[slot];
        if (k.stamp != 0 && std::memcmp(&k.from, &s, sizeof s) == 0) {
            link_to(slot);
            return &k;
        }
    }
    return nullptr;
}

void z80_wait_loop_reset() {
    z80_hold_reset();
    for (ProvenLoop& p : loops) p = ProvenLoop{};
    for (auto& k : kept) k = {};
    stamps               = {};
    current_loop         = 0;
    next_loop            = 0;
    fresh_back_off       = 0;
    fresh_skip           = 0;
    z80_wait_replay      = {};
    z80_wait_port_reads  = {};
    z80_wait_stats       = {};
    z80_wait_loop_places = {};
    loop_keys            = {};
}

}  // namespace varn
