" Vim syntax file
" Language: ixm, the indexed modelling language that tarnflux translates
"           into lp models
" Keywords are case-sensitive, so a miscapitalised Max: stays plain.

if exists("b:current_syntax")
  finish
endif

syn case match

" A statement runs over the physical lines that continuation marks join:
" it ends at the end of a line whose last non-blank character is no '\' and
" no '_', or at an empty line.

" The first word of a statement may be a section keyword; it must be
" followed by a blank, the end of the line or a character that ends a word
" (no '@': '@' counts as a blank only before the keyword).
syn match ixmSection "^[ \t@]*\zs\%(const:\|index:\|data:\|var:\|max:\|min:\|s\.t\.\|input:\|debug:\)\ze\%([ \t\r;#,[\](){}+\-*/^=<>]\|$\)"

" A statement whose first character is '#' or ';' is a comment; in a
" statement '#' starts a comment up to the end of the statement.
syn region ixmCommentLine start="^[ \t@]*[#;]" end="\%([\\_][ \t\r]*\)\@<!$"
syn region ixmComment start="#" end="\%([\\_][ \t\r]*\)\@<!$"

" The lines after a continuation mark: no section keyword, no comment line.
" keepend: a comment inside ends with the statement, at the same line end,
" so the statement ends there too and the next line starts afresh.
syn region ixmContinued matchgroup=ixmContinuation start="[\\_]\ze[ \t\r]*$" end="\%([\\_][ \t\r]*\)\@<!$" keepend transparent contains=ixmComment,ixmContinuation,@ixmItems
syn match ixmContinuation "[\\_]\ze[ \t\r]*$" contained

syn cluster ixmItems contains=ixmKeyword,ixmNumber,ixmRelation,ixmOperator
syn match ixmKeyword "[^ \t\r;#,[\](){}+\-*/^=<>@]\@1<!\%(Sum\|ForAll\|If\|int\)\ze\%([ \t\r;#,[\](){}+\-*/^=<>]\|$\)"
" a number stands on its own, not inside a name such as x1 or ship_1_2
syn match ixmNumber "[A-Za-z0-9_.]\@1<!\%(\d\+\%(\.\d*\)\=\|\.\d\+\)"
syn match ixmRelation "<=\|>=\|=<\|=>\|[<>=]"
syn match ixmOperator "[-+*/^]"

hi def link ixmSection Statement
hi def link ixmKeyword Keyword
hi def link ixmCommentLine Comment
hi def link ixmComment Comment
hi def link ixmContinuation Special
hi def link ixmNumber Number
hi def link ixmRelation Operator
hi def link ixmOperator Operator

" Statements may run over many lines: read each file from its start.
syn sync fromstart

let b:current_syntax = "ixm"
