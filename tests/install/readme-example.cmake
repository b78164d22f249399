# cmake -DREADME=FILE -DEXAMPLE=FOLDER -P readme-example.cmake: fails unless the README shows
# the host example's main.c and CMakeLists.txt as they are, each in its own code block.
file(READ ${README} readme)
foreach(file_and_language main.c:c CMakeLists.txt:cmake)
  string(REPLACE ":" ";" file_and_language ${file_and_language})
  list(GET file_and_language 0 file)
  list(GET file_and_language 1 language)
  file(READ ${EXAMPLE}/${file} content)
  string(FIND "${readme}" "```${language}\n${content}```\n" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The README does not show ${EXAMPLE}/${file} as it is, in a ```${language} block.")
  endif()
endforeach()
