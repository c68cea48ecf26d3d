! Seed: both cores wait on the 32X VDP's status in turn, each with a pair of waits whose
! rounds end in delayed branches (the slot a NOP): the master for the H blank's end and the
! next H blank, line after line, the slave for the V blank's end and the next. The waits are
! kept aside and paired, and their rounds cross slice ends inside the slots.
! (Layout: heartbeat_poll_68k.s.)
        .byte   0x01                    ! two frames
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
        mov     #0x40,r1                ! master: R1 the H blank bit
        shll8   r1
hin:    mov.w   @(10,r10),r0            ! while HBLK
        tst     r1,r0
        bf/s    hin
        nop
hout:   mov.w   @(10,r10),r0            ! until HBLK
        tst     r1,r0
        bt/s    hout
        nop
        bra     hin
        nop
slave:  mov     #0x80,r1                ! slave: R1 the V blank bit
        shll8   r1
vin:    mov.w   @(10,r10),r0            ! while VBLK
        tst     r1,r0
        bf/s    vin
        nop
vout:   mov.w   @(10,r10),r0            ! until VBLK
        tst     r1,r0
        bt/s    vout
        nop
        bra     vin
        nop
