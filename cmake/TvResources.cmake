# tv_compile_resources(TARGET SRCDIR OUTFILE)
# Builds the resource file OUTFILE from the sources in SRCDIR (relative paths
# are taken from the calling CMakeLists' folder) with the tvrescomp tool, and
# makes TARGET depend on it, so that the file is rebuilt when a source changes
# and built whenever TARGET is. The naming convention of the sources is in
# platform/mac/README.md.
function(tv_compile_resources target srcdir outfile)
  if(NOT IS_ABSOLUTE "${srcdir}")
    set(srcdir "${CMAKE_CURRENT_SOURCE_DIR}/${srcdir}")
  endif()
  file(GLOB _tv_res_sources CONFIGURE_DEPENDS "${srcdir}/*")
  list(SORT _tv_res_sources)
  add_custom_command(
    OUTPUT "${outfile}"
    COMMAND tvrescomp -o "${outfile}" "${srcdir}"
    DEPENDS tvrescomp ${_tv_res_sources}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  add_custom_target(${target}_resources DEPENDS "${outfile}")
  add_dependencies(${target} ${target}_resources)
endfunction()
