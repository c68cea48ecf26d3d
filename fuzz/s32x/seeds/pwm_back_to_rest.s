! Seed: PWM outputs that come back to the widths the output stage rested at before while its
! high-pass filter is still settling. The master sets the cycle and both outputs on and waits
! (the stage comes to rest at width 0), then again and again feeds a width through the mono
! register, holds it for a while that grows each round, and feeds width 0 again, waiting
! after it; the filter never settles on the width before it is taken away. The slave waits on
! a communication byte nobody stores. (Layout: heartbeat_poll_68k.s.)
        .byte   0x01                    ! two frames
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
        mov.w   cycle,r0                ! master
        mov.w   r0,@(2,r11)             ! the cycle register
        mov.w   control,r0
        mov.w   r0,@(0,r11)             ! both outputs on
        mov     #0x10,r2                ! the first hold: 0x1000 rounds
        bsr     wait
        mov     r2,r5
round:  mov.w   width,r0
        mov.w   r0,@(8,r11)             ! a width on both outputs
        bsr     wait
        mov     r2,r5
        mov     #0,r0
        mov.w   r0,@(8,r11)             ! back to width 0
        bsr     wait
        mov     #0x30,r5
        bra     round
        add     #4,r2                   ! held longer next time
! Rounds of R5 x 256 counted down.
wait:   shll8   r5
wloop:  dt      r5
        bf      wloop
        rts
        nop
slave:  mov.b   @(12,r3),r0
        tst     r0,r0
        bt      slave
        bra     slave
        nop
        .align  2
cycle:  .word   0x0419
control: .word  0x0105
width:  .word   0x0300
