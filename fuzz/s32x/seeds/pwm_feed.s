! Seed: the master sets the PWM's cycle and both outputs on, then feeds rising pulse widths
! through the mono register, polling it while its queue is full (bit 15); the slave waits on
! a communication byte nobody stores. The PWM timer's steps and the output stage run all the
! while. (Layout: heartbeat_poll_68k.s.)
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
        mov     #0,r2
feed:   mov.w   @(8,r11),r0             ! the mono register: bit 15 full
        cmp/pz  r0
        bf      feed
        add     #37,r2
        mov     r2,r0
        and     #0xFF,r0
        shll    r0
        add     #0x40,r0
        bra     feed
        mov.w   r0,@(8,r11)
slave:  mov.b   @(12,r3),r0
        tst     r0,r0
        bt      slave
        bra     slave
        nop
        .align  2
cycle:  .word   0x0419
control: .word  0x0105
