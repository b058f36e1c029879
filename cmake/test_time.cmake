# Every test has a time limit, so a hang fails instead of holding the run:
# tests of the calling directory added without one get `seconds`.
function(orvane_limit_test_time seconds)
  get_directory_property(added TESTS)
  foreach(test IN LISTS added)
    get_test_property(${test} TIMEOUT limit)
    if(NOT limit)
      set_tests_properties(${test} PROPERTIES TIMEOUT ${seconds})
    endif()
  endforeach()
endfunction()
