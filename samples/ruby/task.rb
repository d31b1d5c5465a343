# タスクを実行する (EUC-JP)
=begin
複数行コメント
Multi-line comment in Ruby
=end
def run(name)
  puts "run #{name}" # 実行
end
