! Seed: PC-relative loads at the edges of regions. The master writes a subroutine of
! PC-relative loads (one reaching past the image, one in the slot of its RTS) at the last
! words of SDRAM and of the cache array, and calls them and the cartridge's copy of another
! from a loop with a heartbeat that polls communication byte 4; the slave runs its loop from
! the cartridge, calling a subroutine in SDRAM each round. (Layout: heartbeat_poll_68k.s.)
        .byte   0x00                    ! one frame
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
        mov.l   edge_code,r0            ! master
        mov.l   edge_code+4,r2
        mov.l   sdram_end,r1
        mov.l   r0,@r1
        mov.l   r2,@(4,r1)
        mov.l   cache_end,r1
        mov.l   r0,@r1
        mov.l   r2,@(4,r1)
        mov     r4,r7
        add     #5,r7
loop:   mov.b   @r7,r0                  ! heartbeat
        add     #1,r0
        mov.b   r0,@r7
        mov.l   sdram_end,r1
        jsr     @r1
        nop
        mov.l   cache_end,r1
        jsr     @r1
        mov     #0,r4
        mov.l   cart_sub,r1
        jsr     @r1
        nop
        mov.l   sdram_1000,r4
        mov.b   @(4,r3),r0
        tst     r0,r0
        bt      loop
        bra     loop
        nop
slave:  mov.l   cart_loop,r1            ! slave: on into the cartridge
        jmp     @r1
        nop
sloop:  mov.b   @(6,r4),r0              ! heartbeat
        add     #1,r0
        mov.b   r0,@(6,r4)
        mov.l   sdram_sub,r1
        jsr     @r1
        nop
        mov.b   @(7,r3),r0
        tst     r0,r0
        bt      sloop
        bra     sloop
        nop
        .align  2
edge_code:
        .word   0xD401                  ! mov.l @(4,pc),r4: past the image
        .word   0x000B                  ! rts
        .word   0x9501                  ! mov.w @(2,pc),r5: in the slot, past the image
        .word   0x0009                  ! nop
sdram_end:  .long   0x2603FFF8
cache_end:  .long   0xC00007F8
sdram_1000: .long   0x26001000
cart_sub:   .long   0x22002040 + (sub - start)
cart_loop:  .long   0x22002040 + (sloop - start)
sdram_sub:  .long   0x06000040 + (sub - start)
sub:    mov.w   near,r5                 ! PC-relative loads, then back
        mova    near,r0
        rts
        mov.l   far,r6
        .align  2
near:   .word   0x1234, 0x5678
        .space  0x3E8
far:    .long   0x9ABCDEF0
