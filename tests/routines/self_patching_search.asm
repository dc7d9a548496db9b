; An honest search in the style of its day: our plain slot coding (see
; asm/search_plain.asm), but for every slot it patches the slot's offset into
; its own compare instruction before it compares the 16 bytes.
%include "memory_image.inc"

        org 0FE00h - 7
        memory_image 5000h, 0FE00h
        push ds
        push es
        push ax
        push bx
        push dx
        push si
        mov ax, 6000h
        mov ds, ax              ; DS:0000 the key
        mov dx, ax              ; DX the segment being searched
        mov bx, 16              ; BX the slot's offset: slot 1
next_segment:
        mov es, dx
next_slot:
        cmp bx, 0FA00h
        jae segment_end
        mov [cs:slot_offset], bx
        xor si, si
compare:
        mov al, [si]
        db 26h, 3Ah, 84h        ; cmp al, [es:si + slot_offset]
slot_offset:
        dw 0
        jne mismatch
        inc si
        cmp si, 16
        jb compare
        jmp found
mismatch:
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
        mov [1], dh
        mov [2], bx
        jmp done
no_match:
        mov byte [1], 0
done:
        pop si
        pop dx
        pop bx
        pop ax
        pop es
        pop ds
        retf
        end_memory_image
