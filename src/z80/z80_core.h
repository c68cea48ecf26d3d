#pragma once
// The Z80 core, whole: the interpreter's class with its run loop (z80/z80_run_loop.h, which
// also tells what a bus provides), and its rooms defined out of the class: the chained
// dispatch, the ALU and the opcode groups. A machine binds its bus by including this header.

#include "z80/z80_alu.h"
#include "z80/z80_chain.h"
#include "z80/z80_ops_arith.h"
#include "z80/z80_ops_cb.h"
#include "z80/z80_ops_ed.h"
#include "z80/z80_ops_flow.h"
#include "z80/z80_ops_load.h"
#include "z80/z80_ops_main.h"
#include "z80/z80_run_loop.h"
