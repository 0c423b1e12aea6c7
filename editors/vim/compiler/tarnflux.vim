" Vim compiler file for ixm models: `:compiler tarnflux` and `:make` run
" tarnflux-check on the file in hand and fill the quickfix list with its
" findings and with tarnflux's own errors.
if exists("current_compiler")
  finish
endif
let current_compiler = "tarnflux"

if exists(":CompilerSet") != 2
  command -nargs=* CompilerSet setlocal <args>
endif

let s:cpo_save = &cpo
set cpo&vim

CompilerSet makeprg=tarnflux-check\ %:S
" FILE:LINE:COL: warning: MESSAGE [CODE], with or without COL, notes the
" same way; then the translation's own "tarnflux:FILE:LINE: MESSAGE".
CompilerSet errorformat=%f:%l:%c:\ %tarning:\ %m,
                       \%f:%l:\ %tarning:\ %m,
                       \%f:%l:%c:\ %tote:\ %m,
                       \%f:%l:\ %tote:\ %m,
                       \tarnflux:%f:%l:\ %m,
                       \%-G%.%#

let &cpo = s:cpo_save
unlet s:cpo_save
