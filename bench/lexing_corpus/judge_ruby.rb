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

def tokens(src)
  Ripper.lex(src).reject { |(_, event, _, _)| IGNORED.include?(event) }.map do |(pos, event, text, _)|
    text = ' ' if event == :on_words_sep
    ["#{event} #{text}", pos[0]]
  end
end

# `=begin ... =end` counts once; a "#!" first line is not a comment.
def comments(src)
  Ripper.lex(src).count do |(pos, event, text, _)|
    event == :on_embdoc_beg || (event == :on_comment && !(pos == [1, 0] && text.start_with?('#!')))
  end
end

# The magic comments that change how a file is read.
def magic_comments(src)
  Ripper.lex(src).select do |(pos, event, text, _)|
    event == :on_comment && pos[0] <= 3 && text =~ /\A#.*\b(frozen_string_literal|encoding|coding|warn_indent|shareable_constant_value):/
  end.map { |(_, _, text, _)| text.strip }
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
    r[:comments_orig] = comments(a)
    r[:comments_conv] = comments(b)
    ta = tokens(a)
    tb = tokens(b)
    n = [ta.size, tb.size].min
    i = (0...n).find { |k| ta[k][0] != tb[k][0] } || n
    if i < n || ta.size != tb.size
      oa = ta[i] || ['<end>', ta.empty? ? 1 : ta[-1][1]]
      ob = tb[i] || ['<end>', tb.empty? ? 1 : tb[-1][1]]
      r[:diff] = { orig_line: oa[1], conv_line: ob[1], orig: utf8(oa[0]), conv: utf8(ob[0]) }
    end
    if a != b
      lost = magic_comments(a) - magic_comments(b)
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
