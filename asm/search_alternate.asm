; A search routine with a different slot coding (SYS12.MCH of the alternate
; sample set), proof that the label program runs whatever routine the
; companion files bring. Called far at 5000h:FE00h with the key in keyBuffer
; (6000h:0000h: the code, padded with spaces to 16 bytes).
;
; Slot coding: the product code right-aligned in the slot's 16 bytes, padded
; on the left with zero bytes, and every one of the 16 bytes XORed with A5h.
; The routine codes the key the same way in a buffer on the caller's stack and
; compares slots with it; otherwise it searches and answers as the plain
; routine does (slots from 1; a byte 11 at a segment's FA00h ends the search;
; segments 6000h, 7000h, 8000h; answer in keyBuffer bytes 1 to 3, byte 1 = 0
; for no match).
%include "memory_image.inc"

        memory_image 5000h, 0FE00h
        push ds
        push es
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        cld
        mov ax, 6000h
        mov ds, ax
        xor bx, bx              ; BX the key's length: bytes before the first space
key_length:
        cmp bx, 16
        je coded_key
        cmp byte [bx], ' '
        je coded_key
        inc bx
        jmp key_length
coded_key:
        sub sp, 16
        mov bp, sp              ; SS:BP the coded key
        push ss
        pop es
        mov di, bp
        mov cx, 16
        sub cx, bx
        mov al, 0A5h            ; a zero byte, coded
        rep stosb
        xor si, si
        mov cx, bx
        jcxz key_done
code_byte:
        lodsb
        xor al, 0A5h
        stosb
        loop code_byte
key_done:
        push ss
        pop ds                  ; DS:BP the coded key for CMPSW
        mov dx, 6000h
        mov bx, 16
next_segment:
        mov es, dx
next_slot:
        cmp bx, 0FA00h
        jae segment_end
        mov si, bp
        mov di, bx
        mov cx, 8
        repe cmpsw
        je found
        add bx, 16
        jmp next_slot
segment_end:
        cmp byte [es:0FA00h], 11
        je no_match
        add dh, 10h
        cmp dh, 90h
        jae no_match
        xor bx, bx
        jmp next_segment
found:
        mov ax, 6000h
        mov ds, ax
        mov [1], dh
        mov [2], bx
        jmp done
no_match:
        mov ax, 6000h
        mov ds, ax
        mov byte [1], 0
done:
        add sp, 16
        pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        pop es
        pop ds
        retf
        end_memory_image
