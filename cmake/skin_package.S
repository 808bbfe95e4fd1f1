/* The packed skin, embedded in the program as its resource "ZIPRES" 129
   (read with platform::findResource). SKIN_PACKAGE is the archive's path. */
#ifndef SKIN_PACKAGE
#error "SKIN_PACKAGE must name the packed skin"
#endif

  .section .rodata.vireo_skin_package,"a",@progbits
  .balign 16
vireo_skin_package_begin:
  .incbin SKIN_PACKAGE
vireo_skin_package_end:

  .section .rodata.vireo_skin_package_type,"a",@progbits
vireo_skin_package_type:
  .asciz "ZIPRES"

/* One entry of the program's resource table: type, identifier, bytes. */
  .section vireo_resources,"aw",@progbits
  .balign 8
  .dc.a vireo_skin_package_type
  .dc.a 129
  .dc.a vireo_skin_package_begin
  .dc.a vireo_skin_package_end

  .section .note.GNU-stack,"",@progbits
