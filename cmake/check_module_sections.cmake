# Fails the build when the module holds anything its own entry point would leave
# undone: static constructors (.ctors, .CRT) or thread-local data (.tls). The
# module starts at DllMain, without the C runtime's start-up code.
execute_process(COMMAND ${OBJDUMP} -h ${MODULE} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the sections of ${MODULE}")
endif()
foreach(name .ctors .dtors .CRT .tls)
  string(REPLACE "." "\\." pattern "${name}")
  if(sections MATCHES " ${pattern}[ $]")
    message(FATAL_ERROR "${MODULE} has a ${name} section, which nothing runs without the C runtime's start-up code")
  endif()
endforeach()
