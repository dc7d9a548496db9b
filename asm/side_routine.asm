; SYS11.MCH of our companion file sets, loaded at 5000h:FF00h beside the
; search routine. The label program never calls it; ours returns at once.
%include "memory_image.inc"

        memory_image 5000h, 0FF00h
        retf
        end_memory_image
