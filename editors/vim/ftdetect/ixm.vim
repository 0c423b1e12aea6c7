" ixm models, the input of tarnflux
autocmd BufRead,BufNewFile *.ixm setfiletype ixm
