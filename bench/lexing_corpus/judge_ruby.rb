# Judges converted Ruby files against their originals, many files per
# process. Reads "ORIGINAL<TAB>CONVERTED" lines on standard input and writes
# one JSON object per line: comment counts, syntax errors and the first
# difference of the Ripper token streams without comments and whitespace.
require 'ripper'
require 'json'

IGNORED = %i[on_comment on_sp on_nl on_ignored_nl on_ignored_sp
             on_embdoc_beg on_embdoc on_embdoc_end].freeze

def read_source(path)
  File.binread(path).force_encoding(Encoding::UTF_8)
end

# Each token with the opener of the literal it is in (a regexp, heredoc,
# string, word list), which names the kind of a difference in the report.
def tokens(lexed)
  open = []
  lexed.each_with_object([]) do |(pos, event, text, _), out|
    next if IGNORED.include?(event)

    text = ' ' if event == :on_words_sep
    out << ["#{event} #{text}", pos[0], open.last]
    case event
    when :on_tstring_beg, :on_regexp_beg, :on_heredoc_beg, :on_qwords_beg, :on_words_beg,
         :on_qsymbols_beg, :on_symbols_beg, :on_xstring_beg, :on_backtick, :on_symbeg
      open << "#{event} #{text.strip}" unless event == :on_symbeg && text == ':'
    when :on_tstring_end, :on_regexp_end, :on_heredoc_end, :on_label_end
      open.pop
    end
  end
end

# `=begin ... =end` counts once; a "#!" first line is not a comment.
def comments(lexed)
  lexed.count do |(pos, event, text, _)|
    event == :on_embdoc_beg || (event == :on_comment && !(pos == [1, 0] && text.start_with?('#!')))
  end
end

# The magic comments that change how a file is read.
def magic_comments(lexed)
  lexed.select do |(pos, event, text, _)|
    event == :on_comment && pos[0] <= 3 && text =~ /\A#.*\b(frozen_string_literal|encoding|coding|warn_indent|shareable_constant_value):/
  end.map { |(_, _, text, _)| text.strip }
end

# The magic comments Ripper itself reports, as "key: value".
class MagicComments < Ripper
  attr_reader :found

  def initialize(src)
    super(src)
    @found = []
  end

  # Ripper reports any "key: value" comment; these keys are the ones Ruby
  # acts on.
  KEYS = %w[frozen_string_literal encoding coding warn_indent shareable_constant_value].freeze

  def on_magic_comment(key, value)
    @found << [lineno, "#{key}: #{value}"] if KEYS.include?(key.to_s.downcase.tr('-', '_'))
  end
end

# Those before the first token: Ruby acts on no other.
def ripper_magic(src, lexed)
  first = lexed.find { |(_, event, _, _)| !IGNORED.include?(event) }
  code_line = first ? first[0][0] : Float::INFINITY
  parser = MagicComments.new(src)
  parser.parse
  parser.found.select { |(line, _)| line < code_line }.map(&:last)
end

# Those of `a` that `b` lacks, each as often as it is missing.
def missing(a, b)
  left = b.dup
  a.reject { |item| (i = left.index(item)) && left.delete_at(i) }
end

# What `ruby -c` reports, without a process per file.
def syntax_error(src, path)
  verbose = $VERBOSE
  $VERBOSE = nil
  RubyVM::InstructionSequence.compile(src, path)
  nil
rescue SyntaxError, ScriptError => e
  e.message.lines.first.to_s.strip
rescue StandardError => e
  "#{e.class}: #{e.message.lines.first.to_s.strip}"
ensure
  $VERBOSE = verbose
end

def utf8(s)
  s.to_s.dup.force_encoding(Encoding::UTF_8).scrub('?')
end

$stdin.each_line do |line|
  line = line.chomp
  next if line.empty?
  orig, conv = line.split("\t")
  r = { orig: orig, conv: conv }
  a = read_source(orig)
  unless File.exist?(conv)
    r[:conv_error] = 'no converted copy'
    puts JSON.generate(r)
    next
  end
  b = read_source(conv)
  begin
    la = Ripper.lex(a)
    lb = Ripper.lex(b)
    r[:comments_orig] = comments(la)
    r[:comments_conv] = comments(lb)
    ta = tokens(la)
    tb = tokens(lb)
    n = [ta.size, tb.size].min
    i = (0...n).find { |k| ta[k][0] != tb[k][0] } || n
    if i < n || ta.size != tb.size
      oa = ta[i] || ['<end>', ta.empty? ? 1 : ta[-1][1]]
      ob = tb[i] || ['<end>', tb.empty? ? 1 : tb[-1][1]]
      r[:diff] = { orig_line: oa[1], conv_line: ob[1], orig: utf8(oa[0]), conv: utf8(ob[0]) }
      r[:diff][:orig_context] = utf8(oa[2]) if oa[2]
    end
    if a != b
      r[:working_lost] = missing(ripper_magic(a, la), ripper_magic(b, lb)).size
      lost = magic_comments(la) - magic_comments(lb)
      r[:note] = "magic comment removed: #{lost.join(', ')}" unless lost.empty?
      ea = syntax_error(a, orig)
      if ea
        r[:orig_note] = "ruby -c: #{utf8(ea)}"
      else
        eb = syntax_error(b, conv)
        r[:conv_error] = "ruby -c: #{utf8(eb)}" if eb
      end
    end
  rescue StandardError => e
    r[:orig_error] = "judge: #{e.class}: #{utf8(e.message)}"
  end
  puts JSON.generate(r)
  $stdout.flush
end
