# Fails the build when the module holds anything its own entry point would leave
# undone: static constructors (.ctors, .CRT), thread-local data (.tls) or unwind
# tables (.eh_frame, whose PE name is cut to eight letters), for the module starts
# at DllMain without the C runtime's start-up code; or when it outgrows its size
# budget.
execute_process(COMMAND ${OBJDUMP} -h ${MODULE} OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "cannot read the sections of ${MODULE}")
endif()
foreach(name .ctors .dtors .CRT .tls .eh_fram)
  string(REPLACE "." "\\." pattern "${name}")
  if(sections MATCHES " ${pattern}[ $]")
    message(FATAL_ERROR "${MODULE} has a ${name} section, which nothing runs without the C runtime's start-up code")
  endif()
endforeach()

# The size budget (MAX_BYTES): the host loads every module at start-up, and the
# module has stayed small; a change that grows it past the budget fails here.
file(SIZE ${MODULE} bytes)
if(bytes GREATER MAX_BYTES)
  message(FATAL_ERROR "${MODULE} is ${bytes} bytes, over its budget of ${MAX_BYTES}")
endif()
