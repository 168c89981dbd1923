# cmake -DDISTMAP=... -DSHADOW=... -DOUTPUT=... -P instantiate_kernels.cmake
# Writes the ten tracing kernels from their templates, placeholders replaced as
# the OpenCL set-up does: distmap<bits 0, 1, 2 of v> for v = 0 to 7, then
# shadow0 and shadow1.
file(READ ${DISTMAP} distmap_template)
file(READ ${SHADOW} shadow_template)
set(text "// Written by the build from distmap.meta.cl and shadow.meta.cl.\n")
foreach(v RANGE 7)
  math(EXPR b0 "${v} & 1")
  math(EXPR b1 "(${v} >> 1) & 1")
  math(EXPR b2 "(${v} >> 2) & 1")
  string(REPLACE "%0" "${b0}" variant "${distmap_template}")
  string(REPLACE "%1" "${b1}" variant "${variant}")
  string(REPLACE "%2" "${b2}" variant "${variant}")
  string(APPEND text "${variant}")
endforeach()
foreach(j 0 1)
  string(REPLACE "%0" "${j}" variant "${shadow_template}")
  string(APPEND text "${variant}")
endforeach()
file(WRITE ${OUTPUT}.new "${text}")
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
