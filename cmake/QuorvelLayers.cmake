# One target per layer. Each layer sees its own headers and those of the layers it links, and no
# others: a layer's include root is a folder of the build tree holding one link named after the
# layer's folder (build/layers/engine/engine -> app/engine), so "engine/go_engine.h" resolves only
# for targets that link the engine layer.

# Gives `target` the include root `name` whose entry `name` links to `folder`, with `scope`. A name
# may be a path ("ui/kit"): its root then holds that path alone (build/layers/ui-kit/ui/kit).
function(quorvel_include_root target scope name folder)
  string(REPLACE "/" "-" key ${name})
  set(root ${CMAKE_BINARY_DIR}/layers/${key})
  get_filename_component(parent ${root}/${name} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${root}/${name} SYMBOLIC)
  target_include_directories(${target} ${scope} ${root})
endfunction()

# The Qt and QCoro headers nearly every file of a Qt layer includes, compiled once per target.
set(QUORVEL_QT_PCH <QByteArray> <QList> <QObject> <QPointer> <QString> <QStringList> <QTimer>
  <QCoro/QCoroTask>)
set(QUORVEL_WIDGETS_PCH ${QUORVEL_QT_PCH} <QPainter> <QWidget>)

# quorvel_layer(<target> <folder under app/> [LINKS libs...] [PCH headers...] [EXCLUDE subfolders...])
# An object library of the sources of the folder and its subfolders (GLOBbed, so new files join it
# by themselves), linked PUBLIC to the layers below and the libraries it may use. A folder without
# sources (or not there yet) gives an interface library, so an empty layer never breaks the build.
# An EXCLUDEd subfolder belongs to a target of its own.
function(quorvel_layer target folder)
  cmake_parse_arguments(L "" "" "LINKS;PCH;EXCLUDE" ${ARGN})
  set(dir ${PROJECT_SOURCE_DIR}/app/${folder})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  foreach(sub ${L_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${dir}/${sub}/")
  endforeach()
  if(sources)
    file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${dir}/*.h)
    foreach(sub ${L_EXCLUDE})
      list(FILTER headers EXCLUDE REGEX "^${dir}/${sub}/")
    endforeach()
    add_library(${target} OBJECT ${sources} ${headers})
    # Automatic moc runs again only when a list file of the folder changes (or a file it already
    # knows), so a new header would go unnoticed: the list of files is written as a list file,
    # rewritten only when it changes, and read here.
    string(REPLACE "/" "-" key ${folder})
    set(listing ${CMAKE_BINARY_DIR}/layers/${key}.files.cmake)
    string(REPLACE ";" "\n# " listed "${sources};${headers}")
    file(CONFIGURE OUTPUT ${listing} CONTENT "# ${listed}\n")
    include(${listing})
    quorvel_include_root(${target} PUBLIC ${folder} ${dir})
    target_link_libraries(${target} PUBLIC ${L_LINKS})
    if(L_PCH)
      target_precompile_headers(${target} PRIVATE ${L_PCH})
    endif()
  else()
    add_library(${target} INTERFACE)
    quorvel_include_root(${target} INTERFACE ${folder} ${dir})
    target_link_libraries(${target} INTERFACE ${L_LINKS})
  endif()
  set_property(GLOBAL APPEND PROPERTY QUORVEL_LAYERS ${target})
endfunction()
