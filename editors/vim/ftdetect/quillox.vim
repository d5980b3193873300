" Drafts for the post run of quillox-cli, by the post input extension
" (compared without regard to case; .MPP unless told otherwise).
autocmd BufNewFile,BufRead *
      \ if index(get(g:, 'quillox_draft_extensions', ['mpp']), tolower(expand('<afile>:e'))) >= 0 |
      \   setfiletype quillox |
      \ endif
