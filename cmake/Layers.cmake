# The libraries of the program and what each may use.
#
#   vekora_layer(<target> <folder> CORE|GUI|WIDGETS)
#
# A layer sees the headers of its own folder (not of its sub-folders) and of
# the layers it links, nothing else: each layer publishes its headers through
# a folder of links in the build tree, so an include of a layer it does not
# link fails to compile. CORE layers see no Qt at all, GUI layers Qt Core and
# Gui but no Widgets (cmake/nowidgets.h closes the remaining path), WIDGETS
# layers everything. docs/architecture.md draws the graph; the test
# "architecture" checks that it matches the links declared here.

set(VEKORA_INCLUDE_ROOT ${CMAKE_BINARY_DIR}/layers)
set_property(GLOBAL PROPERTY VEKORA_LAYERS "")

function(vekora_layer target folder kind)
    set(root ${VEKORA_INCLUDE_ROOT}/${target})
    file(REMOVE_RECURSE ${root})
    file(MAKE_DIRECTORY ${root}/${folder})
    file(GLOB headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/${folder}/*.h)
    foreach(header IN LISTS headers)
        get_filename_component(name ${header} NAME)
        file(CREATE_LINK ${header} ${root}/${folder}/${name} SYMBOLIC)
    endforeach()
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
        target_include_directories(${target} INTERFACE ${root})
    else()
        target_include_directories(${target} PUBLIC ${root})
    endif()
    if(kind STREQUAL "GUI" AND NOT type STREQUAL "INTERFACE_LIBRARY")
        target_compile_options(${target} PRIVATE -include ${PROJECT_SOURCE_DIR}/cmake/nowidgets.h)
    endif()
    if(NOT kind STREQUAL "CORE" AND NOT type STREQUAL "INTERFACE_LIBRARY")
        target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
    endif()
    set_property(TARGET ${target} PROPERTY VEKORA_KIND ${kind})
    set_property(TARGET ${target} PROPERTY VEKORA_FOLDER ${folder})
    set_property(GLOBAL APPEND PROPERTY VEKORA_LAYERS ${target})
endfunction()

# After every layer is declared: a layer links only layers of its own kind or
# below (CORE < GUI < WIDGETS), and no layer below WIDGETS reaches Qt Widgets
# or Qt Print Support. Writes the graph for the "architecture" test.
function(vekora_check_layers)
    get_property(layers GLOBAL PROPERTY VEKORA_LAYERS)
    set(rank_CORE 0)
    set(rank_GUI 1)
    set(rank_WIDGETS 2)
    set(graph "")
    foreach(target IN LISTS layers)
        get_target_property(kind ${target} VEKORA_KIND)
        get_target_property(type ${target} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
        else()
            get_target_property(links ${target} LINK_LIBRARIES)
        endif()
        if(NOT links)
            set(links "")
        endif()
        set(own "")
        foreach(link IN LISTS links)
            if(link MATCHES "^vekora_")
                get_target_property(link_kind ${link} VEKORA_KIND)
                if(rank_${link_kind} GREATER rank_${kind})
                    message(FATAL_ERROR "${target} (${kind}) must not link ${link} (${link_kind})")
                endif()
                list(APPEND own ${link})
            elseif(NOT kind STREQUAL "WIDGETS" AND link MATCHES "Qt6::(Widgets|PrintSupport)")
                message(FATAL_ERROR "${target} (${kind}) must not link ${link}")
            elseif(kind STREQUAL "CORE" AND link MATCHES "^Qt6::")
                message(FATAL_ERROR "${target} (CORE) must not link ${link}")
            endif()
        endforeach()
        list(SORT own)
        list(JOIN own " " own_text)
        get_target_property(folder ${target} VEKORA_FOLDER)
        string(APPEND graph "${target} ${folder} ${kind}: ${own_text}\n")
    endforeach()
    file(WRITE ${CMAKE_BINARY_DIR}/library-graph.txt "${graph}")
endfunction()
