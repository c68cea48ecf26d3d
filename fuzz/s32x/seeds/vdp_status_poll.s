! Seed: the master waits for the vertical blank on the 32X VDP's status, swaps the frame
! buffers, waits for the swap and the blank's end, and again; the slave polls the palette
! access bit and the fill-busy bit with a heartbeat, and stores a byte into communication
! byte 1 each time it sees the blank. (Layout: heartbeat_poll_68k.s.)
        .byte   0x01                    ! two frames
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
vbl:    mov.b   @(10,r10),r0            ! master: until VBLK
        cmp/pz  r0
        bt      vbl
        mov.w   @(10,r10),r0            ! swap
        xor     #1,r0
        mov.w   r0,@(10,r10)
        mov     r0,r1
swap:   mov.w   @(10,r10),r0            ! until the swap shows
        xor     r1,r0
        tst     #1,r0
        bf      swap
vend:   mov.b   @(10,r10),r0            ! until VBLK ends
        cmp/pz  r0
        bf      vend
        bra     vbl
        nop
slave:  mov     r4,r7                   ! slave
        add     #3,r7
shb:    mov.b   @r7,r0                  ! heartbeat
        add     #1,r0
        mov.b   r0,@r7
        mov.w   @(10,r10),r0
        tst     #2,r0                   ! fill busy
        bf      shb
        shll    r0
        bf      shb                     ! until VBLK
        mov.b   @(1,r3),r0
        add     #1,r0
        mov.b   r0,@(1,r3)
sdone:  mov.b   @(10,r10),r0
        cmp/pz  r0
        bf      sdone
        bra     shb
        nop
