# Runs kestro-rc on a broken script (RC, SCRIPT, OUTPUT, EXPECT) and passes
# only when it fails, prints EXPECT, and leaves no output file behind.
file(WRITE ${OUTPUT} "stale")
execute_process(COMMAND ${RC} ${SCRIPT} ${OUTPUT}
                RESULT_VARIABLE result ERROR_VARIABLE stderr OUTPUT_VARIABLE stdout)
if(result EQUAL 0)
    message(FATAL_ERROR "kestro-rc accepted ${SCRIPT}")
endif()
string(FIND "${stderr}" "${EXPECT}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "expected '${EXPECT}' in: ${stderr}")
endif()
if(EXISTS ${OUTPUT})
    message(FATAL_ERROR "a failed run left ${OUTPUT}")
endif()
