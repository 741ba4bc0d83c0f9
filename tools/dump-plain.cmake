# Dumps the formats "plain" and "xryl" (cmake -P, run by the build). With the font generator, it first
# makes the metric files and glyph maps of the format's text faces into FONTDIR (in the
# build tree's font folder, on the metric-file path, so the renderer finds them too), and
# dumps plain.ryl with its real faces; the user's own cache is never touched. Without the
# generator, or when a face cannot be made or the dump with faces fails, the format is
# dumped without real fonts. It never fails the build: a dump that fails is reported.
#   -DBIN=folder of the programs  -DWORK=folder of the dump  -DOUT=the format's place
#   -DFONTDIR=folder for the metric files  -DGENERATOR=mkrylgly's path (empty: none)
#   -DXRYLOUT=the place of the format xryl, which is plain with the author's additions
#   (xryl.ryl), dumped with the same faces as plain
# The faces have names of their own, given to the installed font files by a font-name map
# in the dump's folder, so a document that names a DejaVu font itself still has it made
# (and cached) as before.
set(faces plain-serif plain-serif-bold plain-serif-italic plain-mono)
set(files DejaVuSerif.ttf DejaVuSerif-Bold.ttf DejaVuSerif-Italic.ttf DejaVuSansMono.ttf)
set(env ${CMAKE_COMMAND} -E env --unset=GLYFONTS --unset=RYLZOCNF --unset=MKRYLGLY
        --unset=RYLINPUTS GLYCACHE=${FONTDIR} XDG_CACHE_HOME=${FONTDIR} RYLZOOUTPUT=
        RYLFONTMAPS=${WORK} HYPHCACHE=${WORK})
file(MAKE_DIRECTORY ${WORK})

# The languages of plain-hyph.ryl, by the names of their dictionaries.
set(languages)
foreach(dic hyph_en_US hyph_de_DE hyph_fr_FR hyph_es_ES hyph_it_IT hyph_nl_NL hyph_pt_PT
            hyph_sv_SE hyph_en_GB hyph_pl_PL hyph_cs_CZ hyph_hu_HU hyph_ru_RU hyph_uk_UA
            hyph_el_GR)
  file(REMOVE ${WORK}/${dic}.ryl)
  if(NOT HYPHGEN)
    break()
  endif()
  execute_process(COMMAND ${env} ${HYPHGEN} ${dic} WORKING_DIRECTORY ${WORK}
                  RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(rc EQUAL 0 AND EXISTS ${WORK}/${dic}.ryl)
    list(APPEND languages ${dic})
  endif()
endforeach()
if(languages)
  string(REPLACE ";" " " languages "${languages}")
  message(STATUS "plain: hyphenation patterns from ${languages}")
else()
  message(STATUS "plain: no hyphenation dictionary is installed (hyphen-en-us and others); the format has no patterns")
endif()
set(map "% the faces of the format plain: font file, then the name the format loads\n")
foreach(face file IN ZIP_LISTS faces files)
  string(APPEND map "${file} ${face}\n")
endforeach()
file(WRITE ${WORK}/rylfonts.map "${map}")

set(real FALSE)
if(GENERATOR AND EXISTS "${GENERATOR}")
  set(real TRUE)
  file(MAKE_DIRECTORY ${FONTDIR})
  foreach(face ${faces})
    execute_process(COMMAND ${env} ${GENERATOR} ${face} WORKING_DIRECTORY ${WORK}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE why)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${FONTDIR}/${face}.gly)
      string(STRIP "${why}" why)
      message(STATUS "plain: the face ${face} could not be made (${why}); the format has no real fonts")
      set(real FALSE)
      break()
    endif()
  endforeach()
endif()

# The faces' companions in the other layouts (FACE-greek ...), which the engine loads when
# a document first sets a letter of that layout; one that cannot be made is only told.
if(real)
  foreach(face ${faces})
    foreach(layout centraleuropean greek cyrillic)
      execute_process(COMMAND ${env} ${GENERATOR} ${face}-${layout} WORKING_DIRECTORY ${WORK}
                      RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE why)
      if(NOT rc EQUAL 0)
        string(STRIP "${why}" why)
        message(STATUS "plain: the face ${face}-${layout} could not be made (${why})")
      endif()
    endforeach()
  endforeach()
endif()

# The math fonts of STIX Math (letters, symbols, extension) go beside the faces; without
# them the format has the math commands but no math fonts.
set(mathfonts "")
if(real)
  set(mathfonts "\\let\\plainmathfonts\\relax ")
  foreach(kind letters symbols extension)
    execute_process(COMMAND ${env} ${GENERATOR} STIXMath-Regular-${kind} WORKING_DIRECTORY ${WORK}
                    RESULT_VARIABLE rc OUTPUT_QUIET ERROR_VARIABLE why)
    if(NOT rc EQUAL 0 OR NOT EXISTS ${FONTDIR}/STIXMath-Regular-${kind}.gly)
      string(STRIP "${why}" why)
      message(STATUS "plain: the math font STIXMath-Regular-${kind} could not be made (${why}); the format has no math fonts")
      set(mathfonts "")
      break()
    endif()
  endforeach()
endif()

file(REMOVE ${WORK}/plain.xfmt ${WORK}/xryl.xfmt)
set(rc 1)
set(withfaces "")
if(real)
  # Generation is off here: every face must come from FONTDIR.
  set(withfaces "${mathfonts}\\let\\plainrealfonts\\relax ")
  execute_process(COMMAND ${env} MKRYLGLY=0 ${BIN}/xiniryl -interaction=batchmode
                          "${withfaces}\\input plain"
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(STATUS "plain: the dump with real fonts failed (see ${WORK}/plain.log); dumping without them")
    set(withfaces "")
  endif()
endif()
if(NOT rc EQUAL 0)
  execute_process(COMMAND ${env} MKRYLGLY=0 ${BIN}/xiniryl -interaction=batchmode plain
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
endif()
if(rc EQUAL 0 AND EXISTS ${WORK}/plain.xfmt)
  file(COPY_FILE ${WORK}/plain.xfmt ${OUT})
else()
  message(WARNING "plain: the format could not be dumped (see ${WORK}/plain.log)")
  return()
endif()

# The format xryl: named by -xfmt, so its job, transcript and file are xryl.
if(NOT XRYLOUT)
  return()
endif()
execute_process(COMMAND ${env} MKRYLGLY=0 ${BIN}/xryl -ini -interaction=batchmode -xfmt=xryl
                        "${withfaces}\\input xryl"
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(rc EQUAL 0 AND EXISTS ${WORK}/xryl.xfmt)
  file(COPY_FILE ${WORK}/xryl.xfmt ${XRYLOUT})
else()
  message(WARNING "xryl: the format could not be dumped (see ${WORK}/xryl.log)")
endif()
