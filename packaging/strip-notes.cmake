# Run by CPack on the staged files before they are packed (CPack passes on only CPACK_ variables):
# strips, as Debian's own packages are stripped, the compiler's .comment and .note sections that
# CPack's plain strip leaves in the programs.
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT programs)
  message(FATAL_ERROR "No programs staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(program IN LISTS programs)
  execute_process(COMMAND "${CPACK_MORQA_OBJCOPY}" --remove-section=.comment --remove-section=.note "${program}"
                  COMMAND_ERROR_IS_FATAL ANY)
endforeach()
