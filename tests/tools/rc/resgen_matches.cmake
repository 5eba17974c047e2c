# Runs the picture generator (PYTHON, RESGEN) into OUT and compares every
# picture with the committed one in RES, so that neither drifts from the other.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${PYTHON} ${RESGEN} ${OUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "resgen.py failed: ${result}")
endif()
foreach(name red_ball.bmp green_ball.bmp yellow_ball.bmp kestro.ico about.ico)
    execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUT}/${name} ${RES}/${name}
                    RESULT_VARIABLE differ)
    if(NOT differ EQUAL 0)
        message(FATAL_ERROR "res/${name} is not what tools/resgen/resgen.py draws")
    endif()
endforeach()
