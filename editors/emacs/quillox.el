;;; quillox.el --- Format mail drafts with quillox-cli  -*- lexical-binding: t -*-

;; Copyright (C) the Quillox project <https://quillox.example.org/>
;; Keywords: mail, i18n, wp
;; Package-Requires: ((emacs "26.1"))

;;; Commentary:

;; `quillox-format-region' and `quillox-format-buffer' give the text to
;; quillox-cli in the buffer's own encoding (Shift_JIS or UTF-8), put the
;; formatted text in its place and list the messages in a compilation
;; buffer, where `next-error' (M-g n) jumps to each line.  When quillox-cli
;; refuses or fails, the text stays as it was.
;;
;; `quillox-draft-mode' is the mode of drafts (files ending in the post
;; input extension, ".mpp" unless `quillox-draft-extensions' says
;; otherwise): C-c C-c formats the buffer, C-c C-r the region.
;;
;; Put this file in a directory of `load-path' and (require 'quillox).

;;; Code:

(require 'compile)

(defgroup quillox nil
  "Formatting mail drafts with quillox-cli."
  :group 'mail
  :prefix "quillox-")

(defcustom quillox-program "quillox-cli"
  "The quillox-cli program."
  :type 'string)

(defcustom quillox-options nil
  "More arguments for quillox-cli, such as (\"--ini\" \"/path/QUILLOX.INI\")."
  :type '(repeat string))

(defcustom quillox-draft-extensions '("mpp")
  "Extensions of drafts, compared without regard to case."
  :type '(repeat string))

(defconst quillox--messages-buffer "*quillox*"
  "The buffer that lists the messages of the last run.")

(defun quillox--job-coding (coding)
  "quillox-cli's encoding and the process coding for buffer coding CODING.
Returns (NAME . CODING-SYSTEM), or nil for an encoding quillox-cli does
not read."
  (let ((base (and coding (coding-system-base coding))))
    ;; A buffer of ASCII text has no encoding of its own yet: it gets the
    ;; one new files get, or UTF-8.
    (when (memq base '(nil undecided))
      (setq base (coding-system-base (default-value 'buffer-file-coding-system)))
      (when (memq base '(nil undecided)) (setq base 'utf-8)))
    (cond
     ((memq base '(japanese-shift-jis japanese-cp932 cp932 sjis shift_jis))
      (cons "shift_jis" (coding-system-change-eol-conversion base 'unix)))
     ((memq base '(utf-8 utf-8-with-signature mule-utf-8 prefer-utf-8 utf-8-auto))
      (cons "utf-8" 'utf-8-unix)))))

(defun quillox--read-errors (file)
  "The lines quillox-cli wrote to FILE, in the locale's encoding."
  (with-temp-buffer
    (let ((coding-system-for-read (or locale-coding-system 'utf-8)))
      (insert-file-contents file))
    (split-string (buffer-string) "\n" t)))

(defun quillox--message-place (line name file dir first-line)
  "Where message LINE of quillox-cli points: (FILE LINE TEXT) or (nil nil TEXT).
NAME is the draft's name in the messages, FILE the draft's file (nil for
a buffer without one), DIR its directory, FIRST-LINE the buffer line of
the first line formatted."
  (let ((text (if (string-prefix-p "quillox-cli: " line) (substring line 13) line)))
    (if (not (string-match
              "\\`\\(.*?\\) *(\\([0-9]+\\)) : \\(.*?\\)\\(?: output = \\([0-9]+\\)\\)?\\'" text))
        (list nil nil text)
      (let ((named (match-string 1 text))
            (in (string-to-number (match-string 2 text)))
            (out (match-string 4 text))
            (message (concat (match-string 3 text)
                             (if (match-string 4 text) (concat " output = " (match-string 4 text)) ""))))
        (if (or (equal named name) (equal named "-"))
            ;; The text was formatted in place: the output line is where the
            ;; message's line now stands.
            (let ((lnum (+ first-line (1- (if out (string-to-number out) in)))))
              (if file
                  (list file lnum message)
                (list nil nil (format "%s line %d: %s" (buffer-name) lnum message))))
          ;; An included file, relative to the draft's directory.
          (list (expand-file-name named dir) in message))))))

(defun quillox--show-messages (lines name file dir first-line)
  "List quillox-cli's message LINES in a compilation buffer for `next-error'.
NAME, FILE, DIR and FIRST-LINE are as for `quillox--message-place'."
  (let ((places (mapcar (lambda (line) (quillox--message-place line name file dir first-line))
                        lines))
        (buffer (get-buffer-create quillox--messages-buffer)))
    (with-current-buffer buffer
      (let ((inhibit-read-only t))
        (erase-buffer)
        (setq default-directory dir)
        ;; A first line of its own, as compilations have: next-error starts
        ;; looking after the line point is on.
        (insert (format "quillox-cli: %s\n" (or file name)))
        (dolist (place places)
          (pcase-let ((`(,where ,lnum ,text) place))
            (insert (if where (format "%s:%d: %s" where lnum text) text) "\n")))
        (goto-char (point-min)))
      (unless (derived-mode-p 'compilation-mode) (compilation-mode))
      ;; File names may hold blanks and colons; the line number is the
      ;; last ":N: " of a message line.
      (setq-local compilation-error-regexp-alist
                  '(("^\\(.+\\):\\([0-9]+\\): " 1 2)))
      (compilation--flush-parse (point-min) (point-max))
      (setq next-error-last-buffer buffer))
    (when lines (display-buffer buffer))
    buffer))

(defun quillox--name-for (encoding)
  "The draft's name for the messages of a job in ENCODING, or \"-\".
A name that a Shift_JIS job cannot hold is left out: the messages find
the buffer by their lines all the same."
  (let ((name (and buffer-file-name (file-name-nondirectory buffer-file-name))))
    (cond ((null name) "-")
          ((or (equal encoding "utf-8")
               (string= (decode-coding-string (encode-coding-string name 'cp932) 'cp932) name))
           name)
          (t "-"))))

(defun quillox-format-region (start end)
  "Format the text from START to END with quillox-cli, in place.
The text goes to quillox-cli in the buffer's encoding (Shift_JIS or
UTF-8); the messages are listed in the *quillox* buffer.  When
quillox-cli refuses the job or fails, the text stays as it was.
Returns quillox-cli's exit status."
  (interactive "r")
  (let* ((job (quillox--job-coding buffer-file-coding-system))
         (dir (if buffer-file-name (file-name-directory buffer-file-name) default-directory))
         (name (quillox--name-for (car job)))
         (first-line (line-number-at-pos start))
         (errors (make-temp-file "quillox-err"))
         (output (generate-new-buffer " *quillox-output*"))
         status)
    (unless job
      (user-error "quillox: %s is neither Shift_JIS nor UTF-8; the text is unchanged"
                  buffer-file-coding-system))
    ;; Encoding would put "?" for a character the encoding lacks: such a
    ;; text is not sent.
    (let ((lacking (unencodable-char-position start end (cdr job))))
      (when lacking
        (user-error "quillox: %s cannot hold the character %c on line %d; the text is unchanged"
                    (cdr job) (char-after lacking) (line-number-at-pos lacking))))
    (unwind-protect
        (progn
          (let* ((locale (or locale-coding-system 'utf-8))
                 ;; The arguments in the locale's encoding, as a terminal
                 ;; gives them: already encoded, they escape the coding
                 ;; bound for the text below.
                 (args (mapcar (lambda (arg) (encode-coding-string arg locale))
                               (append quillox-options
                                       (list "--encoding" (car job) "--set" "TagJump=1"
                                             "--post" "-" "--name" name))))
                 (coding-system-for-write (cdr job))
                 (coding-system-for-read (cdr job))
                 (default-directory dir))
            (setq status
                  (apply #'call-process-region start end quillox-program nil
                         (list output errors) nil args)))
          (let ((messages (quillox--read-errors errors)))
            (if (memq status '(0 1))
                (let ((text (with-current-buffer output (buffer-string))))
                  (save-excursion
                    (goto-char start)
                    (delete-region start end)
                    (insert text))
                  (quillox--show-messages messages name buffer-file-name dir first-line)
                  (when (eq status 1)
                    (message "quillox: %d message(s); M-g n goes to the next" (length messages))))
              ;; Refused or failed: nothing changes but the list of reasons.
              (quillox--show-messages messages name buffer-file-name dir first-line)
              (message "quillox: %s (the text is unchanged)"
                       (if messages
                           (replace-regexp-in-string "\\`quillox-cli: " "" (car messages))
                         (format "quillox-cli ended with %s" status))))))
      (kill-buffer output)
      (delete-file errors))
    status))

(defun quillox-format-buffer ()
  "Format the whole buffer with quillox-cli, in place.
See `quillox-format-region'."
  (interactive)
  (quillox-format-region (point-min) (point-max)))

(defvar quillox-draft-mode-map
  (let ((map (make-sparse-keymap)))
    (define-key map (kbd "C-c C-c") #'quillox-format-buffer)
    (define-key map (kbd "C-c C-r") #'quillox-format-region)
    map)
  "Keys of `quillox-draft-mode'.")

;;;###autoload
(define-derived-mode quillox-draft-mode text-mode "Quillox"
  "Mode of mail drafts for quillox-cli.
\\{quillox-draft-mode-map}")

;;;###autoload
(add-to-list 'auto-mode-alist '("\\.[mM][pP][pP]\\'" . quillox-draft-mode))

(defun quillox--add-extensions ()
  "Make files with `quillox-draft-extensions' open in `quillox-draft-mode'."
  (dolist (ext quillox-draft-extensions)
    (let ((pattern (concat "\\." (mapconcat (lambda (c)
                                              (let ((s (char-to-string c)))
                                                (if (string= (upcase s) (downcase s))
                                                    (regexp-quote s)
                                                  (format "[%s%s]" (upcase s) (downcase s)))))
                                            ext "")
                           "\\'")))
      (add-to-list 'auto-mode-alist (cons pattern 'quillox-draft-mode)))))

(quillox--add-extensions)

(provide 'quillox)

;;; quillox.el ends here
