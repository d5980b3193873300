" Quillox: format mail drafts with quillox-cli without leaving Vim.
"
"   :[range]QuilloxFormat   formats the range (default the whole buffer) in
"                           place; messages go to the quickfix list
"   gq (in a draft)         joins the lines of each paragraph, then formats
"                           them at 'textwidth' (when set)
"
" g:quillox_program   the program (default 'quillox-cli')
" g:quillox_options   more arguments for it, a list (say ['--ini', path])
" g:quillox_draft_extensions   extensions of drafts (default ['mpp'])
if exists('g:loaded_quillox')
  finish
endif
let g:loaded_quillox = 1

command! -range=% -bar QuilloxFormat call quillox#Format(<line1>, <line2>, 0)
