# Renders the Windows icon (dravelo.ico) and the window's icon (dravelo.png) from the SVG.
# Run with cmake -P; expects SVG, OUTPUT_DIR, RSVG and either ICOTOOL or CONVERT.
cmake_minimum_required(VERSION 3.25)
foreach(var SVG OUTPUT_DIR RSVG)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "MakeIcons.cmake needs -D${var}=...")
  endif()
endforeach()

set(sizes 16 24 32 48 64 128 256)
set(work ${OUTPUT_DIR}/icon-sizes)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
set(small_pngs "")
foreach(size IN LISTS sizes)
  set(png ${work}/dravelo-${size}.png)
  execute_process(COMMAND ${RSVG} --width=${size} --height=${size} --keep-aspect-ratio
                          --format=png --output=${png} ${SVG}
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT EXISTS ${png})
    message(FATAL_ERROR "rsvg-convert could not render ${SVG} at ${size} px")
  endif()
  if(size LESS 256)
    list(APPEND small_pngs ${png})
  endif()
endforeach()

# Write to temporary names first so that a failed run never leaves a half-made icon behind.
set(ico ${OUTPUT_DIR}/dravelo.ico)
if(ICOTOOL)
  # The 256 px image stays PNG-compressed inside the icon, as Windows expects for that size.
  execute_process(COMMAND ${ICOTOOL} --create --output=${ico}.tmp ${small_pngs}
                          --raw=${work}/dravelo-256.png
                  RESULT_VARIABLE rc)
elseif(CONVERT)
  execute_process(COMMAND ${CONVERT} ${small_pngs} ${work}/dravelo-256.png ${ico}.tmp
                  RESULT_VARIABLE rc)
else()
  message(FATAL_ERROR "MakeIcons.cmake needs -DICOTOOL=... or -DCONVERT=...")
endif()
if(NOT rc EQUAL 0 OR NOT EXISTS ${ico}.tmp)
  message(FATAL_ERROR "Could not assemble ${ico}")
endif()
file(RENAME ${ico}.tmp ${ico})
file(COPY_FILE ${work}/dravelo-256.png ${OUTPUT_DIR}/dravelo.png)
