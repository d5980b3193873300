" The work of the Quillox plugin: the buffer's lines go to quillox-cli in
" the buffer's own encoding, the output replaces them, and the messages
" fill the quickfix list. The buffer changes only after a run that
" formatted: when quillox-cli refuses or fails, it stays as it was.

let s:save_cpo = &cpo
set cpo&vim

" quillox-cli's name for the encoding of a buffer, or '' when it has none.
function! s:JobEncoding(fenc) abort
  let fenc = tolower(a:fenc)
  if fenc =~# '^\%(cp932\|sjis\|shift[-_]jis\|ms932\|windows-31j\|ms_kanji\)$'
    return 'shift_jis'
  elseif fenc =~# '^utf-\=8$'
    return 'utf-8'
  endif
  return ''
endfunction

" One line joined to the next: Japanese text runs on without a blank,
" words of other scripts get one between them.
function! s:Join(left, right) abort
  let right = substitute(a:right, '^[ \t]\+', '', '')
  if a:left ==# '' || right ==# '' || a:left =~# '[ \t]$'
    return a:left . right
  endif
  let last = matchstr(a:left, '.$')
  let first = matchstr(right, '^.')
  if strdisplaywidth(last) > 1 || strdisplaywidth(first) > 1
    return a:left . right
  endif
  return a:left . ' ' . right
endfunction

" A line the post run reads as a directive, or an empty one: neither is
" joined with its neighbours.
function! s:Stands(line) abort
  return a:line =~# '^\s*$' || a:line =~# '^@\S*$'
endfunction

" The lines of each paragraph (a run of text lines) joined into one; lines
" between @nop lines stay as they are. Returns [lines, first buffer line
" of each].
function! s:JoinParagraphs(lines, first) abort
  let joined = []
  let origin = []
  let nop = 0
  let open = 0
  let i = 0
  for line in a:lines
    let lnum = a:first + i
    let i += 1
    if line =~? '^@nop$'
      let nop = !nop
      let open = 0
    elseif nop || s:Stands(line)
      let open = 0
    elseif open
      let joined[-1] = s:Join(joined[-1], line)
      continue
    else
      let open = 1
    endif
    call add(joined, line)
    call add(origin, lnum)
  endfor
  return [joined, origin]
endfunction

" Replaces lines first..last with `lines` in one change.
function! s:Replace(first, last, lines) abort
  let old = a:last - a:first + 1
  let new = len(a:lines)
  if new > 0
    call setline(a:first, a:lines[: min([old, new]) - 1])
  endif
  if new > old
    call append(a:first + old - 1, a:lines[old :])
  elseif new < old
    silent execute (a:first + new) . ',' . a:last . 'delete _'
  endif
endfunction

" Quickfix entries from quillox-cli's standard error. Message lines have
" the "name(line)" form; `name` is the buffer's, other names are included
" files in `dir`. A message of the buffer goes to the output line it
" names, or else to the input line it came from (`origin`).
function! s:QuickfixItems(err, name, dir, first, last, origin) abort
  let items = []
  for raw in a:err
    let line = substitute(raw, '\r$', '', '')
    let line = substitute(line, '^quillox-cli: ', '', '')
    let m = matchlist(line, '^\(.\{-}\) *(\(\d\+\)) : \(.\{-}\)\%( output = \(\d\+\)\)\=$')
    if empty(m)
      call add(items, {'text': line, 'type': 'E', 'valid': 0})
      continue
    endif
    let text = m[3] . (m[4] !=# '' ? ' output = ' . m[4] : '')
    let type = m[3] =~# '^(warning)' ? 'W' : 'E'
    if m[1] ==# a:name || m[1] ==# '-'
      if m[4] !=# ''
        let lnum = a:first + str2nr(m[4]) - 1
      else
        let at = str2nr(m[2]) - 1
        let lnum = at >= 0 && at < len(a:origin) ? a:origin[at] : a:first
      endif
      call add(items, {'bufnr': bufnr('%'), 'lnum': min([lnum, a:last]), 'text': text,
            \ 'type': type})
    else
      call add(items, {'filename': a:dir . '/' . m[1], 'lnum': str2nr(m[2]), 'text': text,
            \ 'type': type})
    endif
  endfor
  return items
endfunction

function! s:Fail(message) abort
  echohl ErrorMsg
  echomsg 'quillox: ' . a:message
  echohl None
endfunction

" Formats lines first..last in place; with `join`, the lines of each
" paragraph are joined first and 'textwidth', when set, is the width.
" Returns quillox-cli's exit status (-1 when it was not run).
function! quillox#Format(first, last, join) abort
  let fenc = &l:fileencoding !=# '' ? &l:fileencoding : &encoding
  let enc = s:JobEncoding(fenc)
  if enc ==# ''
    call s:Fail("'fileencoding' " . fenc . ' is neither Shift_JIS nor UTF-8; the buffer is unchanged')
    return -1
  endif
  let lines = getline(a:first, a:last)
  let origin = range(a:first, a:last)
  if a:join
    let [lines, origin] = s:JoinParagraphs(lines, a:first)
  endif
  let to = enc ==# 'shift_jis' ? 'cp932' : 'utf-8'
  let convert = tolower(&encoding) !~# '^utf-\=8$' || to !=# 'utf-8'
  if convert
    let sent = []
    for line in lines
      let bytes = iconv(line, &encoding, to)
      " iconv() may put "?" for a character the encoding lacks: only a line
      " that comes back whole is sent.
      if iconv(bytes, to, &encoding) !=# line
        call s:Fail('a line holds characters ' . fenc . ' cannot hold; the buffer is unchanged')
        return -1
      endif
      call add(sent, bytes)
    endfor
  else
    let sent = lines
  endif

  let path = expand('%:p')
  let dir = path !=# '' ? fnamemodify(path, ':h') : getcwd()
  let name = expand('%:t')
  let args = get(g:, 'quillox_options', []) + ['--encoding', enc, '--set', 'TagJump=1', '--post', '-']
  " A name that the job cannot hold in its encoding is left out: the
  " messages find the buffer by their lines all the same.
  if name !=# '' && (to ==# 'utf-8' || iconv(iconv(name, &encoding, to), to, &encoding) ==# name)
    call extend(args, ['--name', name])
  endif
  if a:join && &l:textwidth > 0
    call extend(args, ['--set', 'Return1=' . &l:textwidth])
  endif

  let input = tempname()
  let output = tempname()
  let errors = tempname()
  " The empty item ends the last line.
  call writefile(sent + [''], input, 'b')
  let command = 'cd ' . shellescape(dir) . ' && ' .
        \ shellescape(get(g:, 'quillox_program', 'quillox-cli')) . ' ' .
        \ join(map(copy(args), 'shellescape(v:val)')) .
        \ ' <' . shellescape(input) . ' >' . shellescape(output) . ' 2>' . shellescape(errors)
  call system(command)
  let status = v:shell_error
  let out = filereadable(output) ? readfile(output) : []
  let err = filereadable(errors) ? readfile(errors) : []
  call delete(input)
  call delete(output)
  call delete(errors)
  if tolower(&encoding) !~# '^utf-\=8$'
    call map(err, 'iconv(v:val, "utf-8", &encoding)')
  endif

  if status == 0 || status == 1
    if convert
      call map(out, 'iconv(v:val, to, &encoding)')
    endif
    call s:Replace(a:first, a:last, out)
    let last = a:first + len(out) - 1
    call setqflist([], 'r', {'title': 'quillox',
          \ 'items': s:QuickfixItems(err, name, dir, a:first, max([last, a:first]), origin)})
    if status == 1 && get(g:, 'quillox_open_quickfix', 1)
      " The list is shown; the cursor stays in the draft.
      let window = win_getid()
      cwindow
      call win_gotoid(window)
    endif
  else
    " Refused or failed: the buffer keeps its text; the reasons are listed.
    call setqflist([], 'r', {'title': 'quillox',
          \ 'items': s:QuickfixItems(err, name, dir, a:first, a:last, origin)})
    call s:Fail(empty(err) ? 'quillox-cli ended with status ' . status . '; the buffer is unchanged'
          \ : substitute(err[0], '^quillox-cli: ', '', '') . ' (the buffer is unchanged)')
  endif
  return status
endfunction

" 'formatexpr' of drafts: gq joins the paragraphs of its lines and formats
" them. Wrapping while typing is left to Vim.
function! quillox#FormatExpr() abort
  if mode() =~# '[iR]'
    return 1
  endif
  call quillox#Format(v:lnum, v:lnum + v:count - 1, 1)
  return 0
endfunction

let &cpo = s:save_cpo
unlet s:save_cpo
