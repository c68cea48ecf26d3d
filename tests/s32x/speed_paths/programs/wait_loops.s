! Waiting loops of the SH-2s, one shape after another, each run by both cores in a 32X
! cartridge whose 68000 program, a while after power-on, sets communication byte 12, then the
! SDRAM word at 0x06001000, then clears the adapter control byte's FM bit, then writes the PWM
! control register's timer interval (0x0F00, with both channels off). Each shape starts
! with its registers as the cartridge's start code leaves them (r8 the system registers, r10
! the VDP registers, r11 PWM, r14 SDRAM, all through the cache-through image), waits, and
! ends jumping to itself at its `done` label.
!
! The table at the start gives, for each shape, the offset of its code and of its `done`;
! each shape is copied on its own to where the cartridge's SH-2 code runs (a multiple of 4).

        .text
        .org    0
        .long   (table_end - table) / 8
table:
        .long   comm_byte_tst_bt, comm_byte_tst_bt_done
        .long   comm_word_cached_cmp_bt, comm_word_cached_cmp_bt_done
        .long   comm_long_and_bf_s, comm_long_and_bf_s_done
        .long   comm_heartbeat, comm_heartbeat_done
        .long   sdram_word_tst_bt_s, sdram_word_tst_bt_s_done
        .long   sdram_long_cached_cmp_bf, sdram_long_cached_cmp_bf_done
        .long   sdram_heartbeat, sdram_heartbeat_done
        .long   adapter_byte_tst_bf, adapter_byte_tst_bf_done
        .long   adapter_word_cached_cmp_pz, adapter_word_cached_cmp_pz_done
        .long   int_mask_and_comm, int_mask_and_comm_done
        .long   dreq_ctrl_and_comm_cached, dreq_ctrl_and_comm_cached_done
        .long   pwm_ctrl_and_comm, pwm_ctrl_and_comm_done
        .long   fb_ctrl_and_comm, fb_ctrl_and_comm_done
        .long   vdp_vblank_in_out, vdp_vblank_in_out_done
        .long   vdp_hblank_tst_bf_s, vdp_hblank_tst_bf_s_done
        .long   fb_swap_cmp_bf, fb_swap_cmp_bf_done
        .long   comm_byte_register_counter, comm_byte_register_counter_done
        .long   pwm_ctrl_tst_bt, pwm_ctrl_tst_bt_done
        .long   vdp_vblank_word_cached, vdp_vblank_word_cached_done
        .long   comm_byte_time_out, comm_byte_time_out_done
        .long   vdp_same_loop_other_bit, vdp_same_loop_other_bit_done
        .long   comm_byte_called_after, comm_byte_called_after_done
        .long   one_loop_two_places, one_loop_two_places_done
        .long   sdram_heartbeat_read, sdram_heartbeat_read_done
        .long   sdram_heartbeat_dma, sdram_heartbeat_dma_done
        .long   sdram_heartbeat_shared, sdram_heartbeat_shared_done
        .long   sdram_heartbeat_busy, sdram_heartbeat_busy_done
        .long   vdp_hblank_raster, vdp_hblank_raster_done
        .long   vdp_hblank_mask_in_round, vdp_hblank_mask_in_round_done
        .long   vdp_hblank_cmp_eq, vdp_hblank_cmp_eq_done
        .long   sdram_heartbeat_watched, sdram_heartbeat_watched_done
table_end:

! Communication byte 12 by byte, TST and BT.
        .balign 4
comm_byte_tst_bt:
        mov     r8,r2
        add     #0x2C,r2
0:      mov.b   @r2,r0
        tst     r0,r0
        bt      0b
comm_byte_tst_bt_done:
        bra     comm_byte_tst_bt_done
        nop

! Communication bytes 12-13 by word through page 0's cached image, CMP/EQ and BT.
        .balign 4
comm_word_cached_cmp_bt:
        mov.l   1f,r2
0:      mov.w   @r2,r0
        cmp/eq  #0,r0
        bt      0b
comm_word_cached_cmp_bt_done:
        bra     comm_word_cached_cmp_bt_done
        nop
        .balign 4
1:      .long   0x0000402C

! Communication bytes 12-15 by long, AND and BF/S (its slot runs either way).
        .balign 4
comm_long_and_bf_s:
        mov     r8,r2
        add     #0x2C,r2
        mov     #0,r4
0:      mov.l   @r2,r0
        and     #0xFF,r0
        mov.l   @r2,r0
        shlr16  r0
        shlr8   r0
        cmp/eq  #0,r0
        bt/s    0b
        mov     r0,r4
comm_long_and_bf_s_done:
        bra     comm_long_and_bf_s_done
        nop

! Communication byte 12, each core bumping its own heartbeat byte (master byte 0, slave byte 1:
! the first to take the TAS.B), BF.
        .balign 4
comm_heartbeat:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r8,r2
        add     #0x20,r2
        tas.b   @r3
        bt      2f
        add     #1,r2
2:      mov     r8,r5
        add     #0x2C,r5
0:      mov.b   @r2,r6
        add     #1,r6
        mov.b   r6,@r2
        mov.b   @r5,r0
        mov     #0,r6
        cmp/eq  #0,r0
        bt      0b
comm_heartbeat_done:
        bra     comm_heartbeat_done
        nop
1:      .word   0x1100

! The SDRAM word at 0x1000 through the cache-through image, TST and BT/S.
        .balign 4
sdram_word_tst_bt_s:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
0:      mov.w   @r3,r0
        tst     r0,r0
        bt/s    0b
        nop
sdram_word_tst_bt_s_done:
        bra     sdram_word_tst_bt_s_done
        nop
1:      .word   0x1000

! The SDRAM long at 0x1000 through the cached image, CMP/EQ with a register and BF.
        .balign 4
sdram_long_cached_cmp_bf:
        mov.l   1f,r3
        mov     #0,r1
0:      mov.l   @r3,r0
        cmp/eq  r1,r0
        bf      sdram_long_cached_cmp_bf_done
        bra     0b
        nop
sdram_long_cached_cmp_bf_done:
        bra     sdram_long_cached_cmp_bf_done
        nop
        .balign 4
1:      .long   0x06001000

! The SDRAM word at 0x1000, each core bumping a heartbeat word in SDRAM (0x1200 + 2 x core),
! BT.
        .balign 4
sdram_heartbeat:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r14,r2
        mov.w   2f,r0
        add     r0,r2
        mov.w   3f,r0
        add     r14,r0
        tas.b   @r0
        bt      4f
        add     #2,r2
4:
0:      mov.w   @r2,r6
        add     #1,r6
        mov.w   r6,@r2
        mov.w   @r3,r0
        mov     #0,r6
        tst     r0,r0
        bt      0b
sdram_heartbeat_done:
        bra     sdram_heartbeat_done
        nop
1:      .word   0x1000
2:      .word   0x1200
3:      .word   0x1101

! The adapter control byte while its FM bit is set, TST #imm and BF.
        .balign 4
adapter_byte_tst_bf:
0:      mov.b   @r8,r0
        tst     #0x80,r0
        bf      0b
adapter_byte_tst_bf_done:
        bra     adapter_byte_tst_bf_done
        nop

! The system registers' first word through page 0's cached image while FM (bit 15) is set,
! CMP/PZ and BF.
        .balign 4
adapter_word_cached_cmp_pz:
        mov.l   1f,r2
0:      mov.w   @r2,r0
        cmp/pz  r0
        bf      0b
adapter_word_cached_cmp_pz_done:
        bra     adapter_word_cached_cmp_pz_done
        nop
        .balign 4
1:      .long   0x00004000

! The interrupt mask byte ANDed with communication byte 12, TST and BT.
        .balign 4
int_mask_and_comm:
        mov     #1,r0
        mov.b   r0,@(1,r8)
        mov     r8,r2
        add     #0x2C,r2
0:      mov.b   @(1,r8),r0
        mov.b   @r2,r1
        and     r1,r0
        tst     r0,r0
        bt      0b
int_mask_and_comm_done:
        bra     int_mask_and_comm_done
        nop

! The DREQ control word through page 0's cached image with communication byte 12 by word,
! AND and BT.
        .balign 4
dreq_ctrl_and_comm_cached:
        mov.l   1f,r2
        mov     r2,r4
        add     #0x2C,r4
0:      mov.w   @(6,r2),r0
        mov.w   @r4,r1
        or      r1,r0
        shlr8   r0
        tst     r0,r0
        bt      0b
        bra     dreq_ctrl_and_comm_cached_done
        nop
dreq_ctrl_and_comm_cached_done:
        bra     dreq_ctrl_and_comm_cached_done
        nop
        .balign 4
1:      .long   0x00004000

! The PWM control word, then communication byte 12, BF/S.
        .balign 4
pwm_ctrl_and_comm:
        mov     r8,r2
        add     #0x2C,r2
0:      mov.w   @r11,r1
        mov.b   @r2,r0
        cmp/eq  #0,r0
        bf/s    pwm_ctrl_and_comm_done
        nop
        bra     0b
        nop
pwm_ctrl_and_comm_done:
        bra     pwm_ctrl_and_comm_done
        nop

! The frame-buffer control's mode bits (the fill bit and the buffer shown, not its blank
! bits) with communication byte 12, TST #imm and BT.
        .balign 4
fb_ctrl_and_comm:
        mov     r8,r2
        add     #0x2C,r2
0:      mov.b   @(11,r10),r0
        and     #0x02,r0
        mov     r0,r1
        mov.b   @r2,r0
        or      r1,r0
        tst     r0,r0
        bt      0b
fb_ctrl_and_comm_done:
        bra     fb_ctrl_and_comm_done
        nop

! The VDP status: into the V blank, then out of it (bit 7 of the frame-buffer control's high
! byte), TST #imm with BT, then BF; three frames, counted by DT (the count in the word at `1`).
        .balign 4
vdp_vblank_in_out:
        mov.w   1f,r7
2:
0:      mov.b   @(10,r10),r0
        tst     #0x80,r0
        bt      0b
3:      mov.b   @(10,r10),r0
        tst     #0x80,r0
        bf      3b
        dt      r7
        bf      2b
vdp_vblank_in_out_done:
        bra     vdp_vblank_in_out_done
        nop
1:      .word   3

! The VDP status's H blank bit by word: out of it, then into it, TST with BF/S and BT/S; 600
! lines, counted by DT (the count in the word at `1`).
        .balign 4
vdp_hblank_tst_bf_s:
        mov     #0x40,r1
        shll8   r1
        mov.w   1f,r7
2:
0:      mov.w   @(10,r10),r0
        tst     r1,r0
        bf/s    0b
        nop
3:      mov.w   @(10,r10),r0
        tst     r1,r0
        bt/s    3b
        nop
        dt      r7
        bf      2b
vdp_hblank_tst_bf_s_done:
        bra     vdp_hblank_tst_bf_s_done
        nop
1:      .word   600

! A frame-buffer swap asked for and waited on: the buffer shown (bit 0 of the frame-buffer
! control) read back until it is the one asked for, which happens at the next V blank. Both
! cores ask for the same one.
        .balign 4
fb_swap_cmp_bf:
        mov.b   @(11,r10),r0
        and     #1,r0
        xor     #1,r0
        mov     r0,r3
        mov.b   r0,@(11,r10)
0:      mov.b   @(11,r10),r0
        and     #1,r0
        cmp/eq  r3,r0
        bf      0b
fb_swap_cmp_bf_done:
        bra     fb_swap_cmp_bf_done
        nop

! Communication byte 12 with a timeout kept in a register (DT): a register that changes each
! round (counted from 0, it does not run out).
        .balign 4
comm_byte_register_counter:
        mov     r8,r2
        add     #0x2C,r2
        mov     #0,r5
0:      mov.b   @r2,r0
        tst     r0,r0
        bf      comm_byte_register_counter_done
        dt      r5
        bf      0b
comm_byte_register_counter_done:
        bra     comm_byte_register_counter_done
        nop

! The PWM control register until the 68000 writes its timer interval: a register the store
! marks do not cover, read again at every held slice.
        .balign 4
pwm_ctrl_tst_bt:
0:      mov.w   @r11,r0
        shlr8   r0
        tst     #0x0F,r0
        bt      0b
pwm_ctrl_tst_bt_done:
        bra     pwm_ctrl_tst_bt_done
        nop

! The VDP status by word through page 0's cached image, out of the V blank (shifted down,
! ANDed and compared: BF), then into it (its sign: CMP/PZ and BT); twice, counted by DT. The
! bits not tested (the H blank's among them) change on the way.
        .balign 4
vdp_vblank_word_cached:
        mov.l   1f,r2
        mov     #2,r7
2:
0:      mov.w   @r2,r0
        shlr8   r0
        and     #0x80,r0
        cmp/eq  #0,r0
        bf      0b
3:      mov.w   @r2,r0
        cmp/pz  r0
        bt      3b
        dt      r7
        bf      2b
vdp_vblank_word_cached_done:
        bra     vdp_vblank_word_cached_done
        nop
        .balign 4
1:      .long   0x0000410A

! Communication byte 13, which nothing sets, with a time-out of 32767 rounds kept in a register
! (DT): the wait ends when the count runs out.
        .balign 4
comm_byte_time_out:
        mov     r8,r2
        add     #0x2D,r2
        mov.w   1f,r5
0:      mov.b   @r2,r0
        tst     r0,r0
        bf      comm_byte_time_out_done
        dt      r5
        bf      0b
comm_byte_time_out_done:
        bra     comm_byte_time_out_done
        nop
1:      .word   0x7FFF

! VDP status waits alike but for the bit they test, one after another: one loop by word with
! the bit in a register, into V blank and then into H blank; then loops by byte at their own
! places, the same but for the TST: out of V blank, into V blank, into H blank. Three frames
! and more, counted by DT (the count in the word at `1`).
        .balign 4
vdp_same_loop_other_bit:
        mov.w   1f,r7
2:      mov     #0x80,r1
        shll8   r1
        bsr     4f
        nop
        mov     #0x40,r1
        shll8   r1
        bsr     4f
        nop
0:      mov.b   @(10,r10),r0
        tst     #0x80,r0
        bf      0b
3:      mov.b   @(10,r10),r0
        tst     #0x80,r0
        bt      3b
5:      mov.b   @(10,r10),r0
        tst     #0x40,r0
        bt      5b
        dt      r7
        bf      2b
vdp_same_loop_other_bit_done:
        bra     vdp_same_loop_other_bit_done
        nop
4:      mov.w   @(10,r10),r0
        tst     r1,r0
        bt/s    4b
        nop
        rts
        nop
1:      .word   3

! Communication byte 12 read by a call to a subroutine that lies just after the loop's closing
! BRA (where the loop would run on to), tested with TST, left by BF forward.
        .balign 4
comm_byte_called_after:
        mov     r8,r2
        add     #0x2C,r2
0:      bsr     1f
        nop
        tst     r0,r0
        bf      comm_byte_called_after_done
        bra     0b
        nop
1:      rts
        mov.b   @r2,r0
comm_byte_called_after_done:
        bra     comm_byte_called_after_done
        nop

! One loop polling two places in turn, by byte, TST and BT: communication byte 12, then the low
! byte of the SDRAM word at 0x1000. The same instructions at the same place, the second time
! reading elsewhere.
        .balign 4
one_loop_two_places:
        mov     r8,r2
        add     #0x2C,r2
        mov     #0,r5
0:      mov.b   @r2,r0
        tst     r0,r0
        bt      0b
        tst     r5,r5
        bf      one_loop_two_places_done
        mov     #1,r5
        mov     r14,r2
        mov.w   1f,r0
        bra     0b
        add     r0,r2
one_loop_two_places_done:
        bra     one_loop_two_places_done
        nop
1:      .word   0x1001

! The SDRAM word at 0x1000, TST and BT, with the first core (the first to take the TAS.B)
! bumping a heartbeat word in SDRAM at 0x1200, while the other waits for communication byte 12,
! then reads that heartbeat as it stands into r4 and waits for 0x1000 too.
        .balign 4
sdram_heartbeat_read:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r14,r2
        mov.w   2f,r0
        add     r0,r2
        mov.w   3f,r0
        add     r14,r0
        tas.b   @r0
        bf      5f
0:      mov.w   @r2,r6
        add     #1,r6
        mov.w   r6,@r2
        mov.w   @r3,r0
        mov     #0,r6
        tst     r0,r0
        bt      0b
        bra     sdram_heartbeat_read_done
        nop
5:      mov     r8,r5
        add     #0x2C,r5
6:      mov.b   @r5,r0
        tst     r0,r0
        bt      6b
        mov.w   @r2,r4
7:      mov.w   @r3,r0
        tst     r0,r0
        bt      7b
sdram_heartbeat_read_done:
        bra     sdram_heartbeat_read_done
        nop
1:      .word   0x1000
2:      .word   0x1200
3:      .word   0x1101

! The SDRAM word at 0x1000, TST and BT, with the first core bumping a heartbeat word in SDRAM at
! 0x1200, while the other has DMA channel 0 copy that word to 0x2000 over and over (both ends
! fixed, a word at a time, on its own request) and waits for communication byte 12, then for
! 0x1000 too.
        .balign 4
sdram_heartbeat_dma:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r14,r2
        mov.w   2f,r0
        add     r0,r2
        mov.w   3f,r0
        add     r14,r0
        tas.b   @r0
        bf      5f
0:      mov.w   @r2,r6
        add     #1,r6
        mov.w   r6,@r2
        mov.w   @r3,r0
        mov     #0,r6
        tst     r0,r0
        bt      0b
        bra     sdram_heartbeat_dma_done
        nop
5:      mov.l   4f,r1
        mov.l   r2,@(0,r1)
        mov.w   6f,r0
        add     r14,r0
        mov.l   r0,@(4,r1)
        mov.l   7f,r0
        mov.l   r0,@(8,r1)
        mov.l   8f,r0
        mov.l   r0,@(12,r1)
        mov.l   9f,r1
        mov     #1,r0
        mov.l   r0,@r1
        mov     r8,r5
        add     #0x2C,r5
10:     mov.b   @r5,r0
        tst     r0,r0
        bt      10b
11:     mov.w   @r3,r0
        tst     r0,r0
        bt      11b
sdram_heartbeat_dma_done:
        bra     sdram_heartbeat_dma_done
        nop
1:      .word   0x1000
2:      .word   0x1200
3:      .word   0x1101
6:      .word   0x2000
        .balign 4
4:      .long   0xFFFFFF80
7:      .long   0x00FFFFFF
8:      .long   0x00000601
9:      .long   0xFFFFFFB0

! The SDRAM word at 0x1000, TST and BT, both cores bumping the one heartbeat word at 0x1200.
        .balign 4
sdram_heartbeat_shared:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r14,r2
        mov.w   2f,r0
        add     r0,r2
0:      mov.w   @r2,r6
        add     #1,r6
        mov.w   r6,@r2
        mov.w   @r3,r0
        mov     #0,r6
        tst     r0,r0
        bt      0b
sdram_heartbeat_shared_done:
        bra     sdram_heartbeat_shared_done
        nop
1:      .word   0x1000
2:      .word   0x1200

! The SDRAM word at 0x1000, TST and BT, with the first core bumping a heartbeat word in SDRAM at
! 0x1200, while the other first counts to 0x1800 storing each count at 0x2000 (a loop that
! never waits), then reads that heartbeat as it stands into r7 and waits for 0x1000 too.
        .balign 4
sdram_heartbeat_busy:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r14,r2
        mov.w   2f,r0
        add     r0,r2
        mov.w   3f,r0
        add     r14,r0
        tas.b   @r0
        bf      5f
0:      mov.w   @r2,r6
        add     #1,r6
        mov.w   r6,@r2
        mov.w   @r3,r0
        mov     #0,r6
        tst     r0,r0
        bt      0b
        bra     sdram_heartbeat_busy_done
        nop
5:      mov     r14,r4
        mov.w   6f,r0
        add     r0,r4
        mov     #0,r5
        mov.w   7f,r1
12:     add     #1,r5
        mov.l   r5,@r4
        cmp/hs  r1,r5
        bf      12b
        mov.w   @r2,r7
11:     mov.w   @r3,r0
        tst     r0,r0
        bt      11b
sdram_heartbeat_busy_done:
        bra     sdram_heartbeat_busy_done
        nop
1:      .word   0x1000
2:      .word   0x1200
3:      .word   0x1101
6:      .word   0x2000
7:      .word   0x1800

! The H blank bit by byte, out of the blank and then into it, TST #imm with BF and BT, and a
! store between the waits line after line as a raster effect makes (the line count, into the
! SDRAM word at 0x3000); 600 lines, counted by DT.
        .balign 4
vdp_hblank_raster:
        mov     r14,r3
        mov.w   4f,r0
        add     r0,r3
        mov.w   1f,r7
2:
0:      mov.b   @(10,r10),r0
        tst     #0x40,r0
        bf      0b
3:      mov.b   @(10,r10),r0
        tst     #0x40,r0
        bt      3b
        mov.w   r7,@r3
        dt      r7
        bf      2b
vdp_hblank_raster_done:
        bra     vdp_hblank_raster_done
        nop
1:      .word   600
4:      .word   0x3000

! The H blank bit by word with its mask made again in every round, as compiled code often does
! (a register that changes inside the round and is as it was at its end), out of the blank and
! then into it; 600 lines, counted by DT.
        .balign 4
vdp_hblank_mask_in_round:
        mov.w   1f,r7
2:
0:      mov     #0x40,r1
        shll8   r1
        mov.w   @(10,r10),r0
        tst     r1,r0
        bf      0b
3:      mov     #0x40,r1
        shll8   r1
        mov.w   @(10,r10),r0
        tst     r1,r0
        bt      3b
        dt      r7
        bf      2b
vdp_hblank_mask_in_round_done:
        bra     vdp_hblank_mask_in_round_done
        nop
1:      .word   600

! The H blank bit by word, shifted down and masked, CMP/EQ with BT out of the blank and with
! BF/S into it; 600 lines, counted by DT.
        .balign 4
vdp_hblank_cmp_eq:
        mov.w   1f,r7
2:
0:      mov.w   @(10,r10),r0
        shlr8   r0
        and     #0x40,r0
        cmp/eq  #0x40,r0
        bt      0b
3:      mov.w   @(10,r10),r0
        shlr8   r0
        and     #0x40,r0
        cmp/eq  #0x40,r0
        bf/s    3b
        nop
        dt      r7
        bf      2b
vdp_hblank_cmp_eq_done:
        bra     vdp_hblank_cmp_eq_done
        nop
1:      .word   600

! The SDRAM word at 0x1000, TST and BT, with the first core bumping a heartbeat word in SDRAM at
! 0x1200, while the other waits for communication byte 12, then for the heartbeat to move on
! from what it then reads (CMP/EQ and BT: a loop that waits on the other core's count), then
! for 0x1000 too.
        .balign 4
sdram_heartbeat_watched:
        mov     r14,r3
        mov.w   1f,r0
        add     r0,r3
        mov     r14,r2
        mov.w   2f,r0
        add     r0,r2
        mov.w   3f,r0
        add     r14,r0
        tas.b   @r0
        bf      5f
0:      mov.w   @r2,r6
        add     #1,r6
        mov.w   r6,@r2
        mov.w   @r3,r0
        mov     #0,r6
        tst     r0,r0
        bt      0b
        bra     sdram_heartbeat_watched_done
        nop
5:      mov     r8,r5
        add     #0x2C,r5
6:      mov.b   @r5,r0
        tst     r0,r0
        bt      6b
        mov.w   @r2,r4
7:      mov.w   @r2,r0
        cmp/eq  r4,r0
        bt      7b
8:      mov.w   @r3,r0
        tst     r0,r0
        bt      8b
sdram_heartbeat_watched_done:
        bra     sdram_heartbeat_watched_done
        nop
1:      .word   0x1000
2:      .word   0x1200
3:      .word   0x1101
