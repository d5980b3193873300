" A Quillox draft: gq formats through quillox-cli, :QuilloxFormat the
" whole buffer.
if exists('b:did_ftplugin')
  finish
endif
let b:did_ftplugin = 1

setlocal formatexpr=quillox#FormatExpr()
let b:undo_ftplugin = 'setlocal formatexpr<'
