| A cartridge whose 68000 waits on a flag in work RAM while the Z80 works: the Z80 waits for
| the YM2612's timer A on its status, counts down a delay at each overflow (no loop that only
| waits), counts the overflows in its RAM and writes each to the PSG, and at every fourth
| reads the 68000's count and sets the 68000's flag through the bank window. The 68000 counts
| its wake-ups in d7 and in work RAM and clears the flag; its V interrupt counts the frames.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78                    | level 6: the V interrupt
        .long   vint
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x2700, %sr
        move.w  #0x8164, 0xC00004       | register 1: display and V interrupt on, mode 5
        move.w  #0x0100, 0xA11100       | the Z80's bus requested
        move.w  #0x0100, 0xA11200       | its reset released
busy:   btst    #0, 0xA11100
        bne.s   busy
        lea     z80code, %a0
        lea     0xA00000, %a1
        move.w  #z80end-z80code-1, %d0
copy:   move.b  (%a0)+, (%a1)+
        dbra    %d0, copy
        move.w  #0x0000, 0xA11200       | reset while the program takes effect
        move.w  #0x0000, 0xA11100       | the bus given back
        move.w  #0x0100, 0xA11200       | running
        move.w  #0x2000, %sr            | interrupts on
again:  clr.b   0xFF0002
wait:   tst.b   0xFF0002
        beq.s   wait
        addq.l  #1, %d7
        move.l  %d7, 0xFF0010
        bra.s   again
vint:   addq.l  #1, 0xFF0014
        rte

| The Z80's program, at its address 0.
z80code:
        .byte   0xF3                    | di
        .byte   0x31, 0xF0, 0x1F        | ld sp,1FF0h
        .byte   0x21, 0x00, 0x60        | ld hl,6000h: the bank register, 68000 address
        .byte   0x36, 0x00              | ld (hl),0     bit 15 first,
        .byte   0x3E, 0x01              | ld a,1
        .byte   0x06, 0x08              | ld b,8
        .byte   0x77                    | ld (hl),a     then bits 16-23: 0xFF0000
        .byte   0x10, 0xFD              | djnz $-1
        .byte   0x3E, 0x24              | ld a,24h      timer A, high bits
        .byte   0x32, 0x00, 0x40        | ld (4000h),a
        .byte   0x3E, 0xC0              | ld a,0C0h
        .byte   0x32, 0x01, 0x40        | ld (4001h),a
        .byte   0x3E, 0x27              | ld a,27h      load and enable timer A, its flag reset
        .byte   0x32, 0x00, 0x40        | ld (4000h),a
        .byte   0x3E, 0x15              | ld a,15h
        .byte   0x32, 0x01, 0x40        | ld (4001h),a
        .byte   0x3A, 0x00, 0x40        | 0024 main: ld a,(4000h)   the status
        .byte   0x0F                    | rrca
        .byte   0x30, 0xFA              | jr nc,main
        .byte   0x3E, 0x27              | ld a,27h      the flag reset
        .byte   0x32, 0x00, 0x40        | ld (4000h),a
        .byte   0x3E, 0x15              | ld a,15h
        .byte   0x32, 0x01, 0x40        | ld (4001h),a
        .byte   0x01, 0x2C, 0x01        | ld bc,300
        .byte   0x0B                    | 0037 delay: dec bc
        .byte   0x78                    | ld a,b
        .byte   0xB1                    | or c
        .byte   0x20, 0xFB              | jr nz,delay
        .byte   0x3A, 0x00, 0x1F        | ld a,(1F00h)  the overflows counted
        .byte   0x3C                    | inc a
        .byte   0x32, 0x00, 0x1F        | ld (1F00h),a
        .byte   0x32, 0x11, 0x7F        | ld (7F11h),a  the PSG
        .byte   0xE6, 0x03              | and 3
        .byte   0x20, 0xDA              | jr nz,main
        .byte   0x3A, 0x10, 0x80        | ld a,(8010h)  the 68000's count, read
        .byte   0x3E, 0x01              | ld a,1
        .byte   0x32, 0x02, 0x80        | ld (8002h),a  the 68000's flag, set
        .byte   0x18, 0xD0              | jr main
z80end:
