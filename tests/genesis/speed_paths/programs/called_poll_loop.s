| A cartridge whose main loop waits for each V blank on the video chip's status, calling a
| subroutine at the head of each poll round: the subroutine does its work once when the V
| interrupt has set its flag and returns at once otherwise. The first loop's call (a BSR.W)
| reaches its test through one BRA.W and tests a byte at a short address, the second's (a
| BSR.S) through a BRA.S and a BRA.W and tests a word at a long address. The frames are counted in d7 and in work
| RAM, the work done in work RAM. The Z80 stays held in its reset.
        .org    0
        .long   0x00FFFE00
        .long   start
        .org    0x78
        .long   vblank                  | level 6: the V interrupt
        .org    0x100
        .ascii  "SEGA GENESIS    "
        .org    0x200
start:  move.w  #0x2500, %sr            | the V interrupt let in
        move.w  #0x8164, 0xC00004       | register 1: display and V interrupt on, mode 5
frame:  bsr.w   once                    | while in the V blank
        move.w  0xC00004, %d1
        btst    #3, %d1
        bne.s   frame
draw:   bsr.s   twice                   | until the next one
        move.w  0xC00004, %d2
        btst    #3, %d2
        beq.s   draw
        addq.l  #1, %d7
        move.l  %d7, 0xFF0010
        bra.s   frame
once:   bra.w   test1
twice:  bra.s   hop
        nop
hop:    bra.w   test2
test1:  tst.b   0xFFFFF020.w            | returns at once while the byte is clear
        beq.s   back1
        clr.b   0xFFFFF020.w
        addq.l  #1, 0xFF0014
back1:  rts
test2:  tst.w   0xFFFF0022              | returns at once while the word is set
        bne.s   back2
        move.w  #1, 0xFFFF0022
        addq.l  #1, 0xFF0018
back2:  rts
vblank: move.b  #1, 0xFFFFF020.w
        clr.w   0xFFFF0022
        addq.l  #1, 0xFF001C
        rte
