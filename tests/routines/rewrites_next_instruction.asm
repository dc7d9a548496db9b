; A routine that rewrites the instruction it is about to run, for ever: every
; pass changes the immediate byte of the next instruction. The emulator throws
; away and translates that code again on every pass.
%include "memory_image.inc"

        org 0FE00h - 7
        memory_image 5000h, 0FE00h
again:  inc byte [cs:next + 1]
next:   mov al, 0
        jmp again
        end_memory_image
