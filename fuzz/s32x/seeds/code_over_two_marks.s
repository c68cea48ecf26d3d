! Seed: a routine whose code runs over from one store-mark block into the next, its second
! part rewritten while its first stays as it was. The master's lies across the 1 KB boundary
! at SDRAM 0x400; each round it rewrites the immediate of the routine's MOV there (a new value
! every sixteenth round), then calls it through a BSR (a fixed branch), a JSR (through the
! handler) and a JSR into its middle, keeping what each hands back in a communication byte.
! The slave copies the routine from the cartridge into its cache array across the 128-byte
! boundary at 0x80 and does the same there through JSRs. (Layout: heartbeat_poll_68k.s.)
        .byte   0x01                    ! two frames
        .byte   0x01                    ! 16 bytes of 68000 code
        .org    0x20
        .word   0x60FE                  ! bra.s *
        .org    0x30
        .include "both_cores_start.inc"
        bf      slave
        mov.l   sdram_patch,r1          ! master: the word rewritten
        mov.l   sdram_entry,r7
        mov.l   sdram_routine,r6
        mov     #0,r2
mloop:  add     #1,r2
        bsr     patch
        nop
        bsr     routine                 ! a fixed branch
        nop
        mov.b   r0,@(8,r3)
        jsr     @r6                     ! through the handler
        nop
        mov.b   r0,@(9,r3)
        jsr     @r7                     ! into the routine's middle
        nop
        mov.b   r0,@(10,r3)
        bra     mloop
        nop
slave:  mov.l   cart_routine,r1         ! slave: the routine copied into the cache array
        mov.l   cache_routine,r6
        mov     r6,r4
        mov     #6,r5
copy:   mov.l   @r1+,r0
        mov.l   r0,@r4
        dt      r5
        bf/s    copy
        add     #4,r4
        mov.l   cache_patch,r1
        mov     r6,r7
        add     #8,r7
        mov     #0,r2
sloop:  add     #1,r2
        bsr     patch
        nop
        jsr     @r6
        nop
        mov.b   r0,@(11,r3)
        jsr     @r7
        nop
        mov.b   r0,@(12,r3)
        bra     sloop
        nop
! The routine's MOV #imm,R0 at @R1 given the immediate (R2 / 16) & 0x7F.
patch:  mov     r2,r0
        shlr2   r0
        shlr2   r0
        and     #0x7F,r0
        mov.w   mov_r0,r5
        or      r0,r5
        rts
        mov.w   r5,@r1
        .align  2
mov_r0:         .word   0xE000          ! mov #0,r0
        .align  2
sdram_patch:    .long   0x26000400
sdram_routine:  .long   0x06000040 + (routine - start)
sdram_entry:    .long   0x06000040 + (routine - start) + 8
cart_routine:   .long   0x22002040 + (routine - start)
cache_routine:  .long   0xC0000070
cache_patch:    .long   0xC0000080
        .org    0x3E0                   ! SDRAM 0x060003F0
routine:
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        nop
        mov     #0,r0                   ! SDRAM 0x06000400: the next store-mark block
        rts
        nop
        nop
