# Run after a deliverable's link (cmake -P): moves its debug information and symbol table into a
# debug file outside the deliverables folder and leaves the module stripped, with a debug link
# (the debug file's name and checksum) that debuggers follow.
#   -DMODULE=<linked module>  -DDELIVERABLES_DIR=<deliverables folder>
#   -DSYMBOLS_DIR=<symbols folder>  -DOBJCOPY=<objcopy of the tree's toolchain>
# The debug file of <deliverables>/<path> is <symbols>/<path>.debug. An ELF module with a build
# ID is also found by it, as <symbols>/.build-id/<first two hex digits>/<the rest>.debug, so
# that a debugger told "set debug-file-directory <symbols>" resolves any copy of the module,
# wherever it was installed.
cmake_minimum_required(VERSION 3.22)

file(RELATIVE_PATH relative ${DELIVERABLES_DIR} ${MODULE})
set(debug_file ${SYMBOLS_DIR}/${relative}.debug)
get_filename_component(debug_dir ${debug_file} DIRECTORY)
file(MAKE_DIRECTORY ${debug_dir})

execute_process(COMMAND ${OBJCOPY} --only-keep-debug ${MODULE} ${debug_file} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${OBJCOPY} --strip-all --add-gnu-debuglink=${debug_file} ${MODULE}
                COMMAND_ERROR_IS_FATAL ANY)

# The build ID note: a 12-byte header, the owner "GNU" and its NUL, then the ID itself.
set(note ${debug_file}.build-id-note)
execute_process(COMMAND ${OBJCOPY} --dump-section .note.gnu.build-id=${note} ${MODULE}
                RESULT_VARIABLE no_build_id OUTPUT_QUIET ERROR_QUIET)
if(NOT no_build_id AND EXISTS ${note})
  file(READ ${note} note_hex HEX)
  file(REMOVE ${note})
  string(SUBSTRING "${note_hex}" 32 -1 build_id)
  string(SUBSTRING "${build_id}" 0 2 id_folder)
  string(SUBSTRING "${build_id}" 2 -1 id_file)
  set(id_link ${SYMBOLS_DIR}/.build-id/${id_folder}/${id_file}.debug)
  get_filename_component(id_link_dir ${id_link} DIRECTORY)
  file(MAKE_DIRECTORY ${id_link_dir})
  file(RELATIVE_PATH link_target ${id_link_dir} ${debug_file})
  file(CREATE_LINK ${link_target} ${id_link} SYMBOLIC)
endif()
