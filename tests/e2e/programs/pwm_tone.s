! A 1 kHz tone through the 32X PWM: the master SH-2 keeps the mono pulse-width queue full
! from a table of one sine period (22 widths), with the cycle register at 1041 (about
! 22 kHz). It starts at offset 0 after the cartridge's start code (R11 the PWM registers,
! cache-through); the slave enters at offset 4 and idles.

        .text
        .org    0
        bra     main
        nop
idle:   bra     idle
        nop

        .balign 4
main:   mov.w   control,r0
        mov.w   r0,@(0,r11)             ! both channels on, no interrupt interval
        mov.w   cycle,r0
        mov.w   r0,@(2,r11)
        mova    table,r0
        mov     r0,r1                   ! the table
        mov     r1,r2
        mov     #22,r3                  ! widths left in this period
wait:   mov.w   @(8,r11),r0             ! mono: bit 15 while a queue is full
        cmp/pz  r0
        bf      wait
        mov.w   @r2+,r0
        mov.w   r0,@(8,r11)
        dt      r3
        bf      wait
        mov     r1,r2
        bra     wait
        mov     #22,r3

control: .word  0x0005
cycle:   .word  1041

        .balign 4
! 521 + 400 sin(2 pi k / 22)
table:  .word   521, 634, 737, 823, 885, 917, 917, 885, 823, 737, 634
        .word   521, 408, 305, 219, 157, 125, 125, 157, 219, 305, 408
