Module Module1
    ' エントリポイント
    Sub Main()
        Dim s As String = "It's not a comment"
        Console.WriteLine(s) ' 出力する
    End Sub
End Module
