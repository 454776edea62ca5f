<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>KYMainControl</name>
    <message><source>error</source><translation>错误</translation></message>
    <message><source>Parameter error</source><translation>参数错误</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Your account is being used</source><translation>您的账号正在其他地方使用</translation></message>
    <message><source>There is something unexpected about connecting to the server. Please quit and re enter the classroom</source><translation>连接服务器出现异常，请退出后重新进入教室</translation></message>
</context>
<context>
    <name>KYUpdateManager</name>
    <message><source>create dir failed</source><translation>创建目录失败</translation></message>
    <message><source>create file failed</source><translation>创建文件失败</translation></message>
    <message><source>download error</source><translation>下载出错</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>Download official website</source><translation>官网下载</translation></message>
</context>
<context>
    <name>KyLoginWindow</name>
    <message><source>Class Platform</source><translation>课堂平台</translation></message>
    <message><source>Error connecting server, please try again</source><translation>连接服务器出错，请重试</translation></message>
    <message><source>Forget the password, please find the head teacher</source><translation>忘记密码请联系班主任</translation></message>
    <message><source>Forget the password?</source><translation>忘记密码？</translation></message>
    <message><source>Kaiyo VIP login</source><translation>VIP登录</translation></message>
    <message><source>Keep passwords in mind</source><translation>记住密码</translation></message>
    <message><source>Login window</source><translation>登录窗口</translation></message>
    <message><source>Login</source><translation>登录</translation></message>
    <message><source>One-stop login for kaiyo</source><translation>一站式登录</translation></message>
    <message><source>Please enter kaiyo VIP account</source><translation>请输入VIP账号</translation></message>
    <message><source>Please input a password</source><translation>请输入密码</translation></message>
    <message><source>Postgraduate entrance examination for Kaiyo</source><translation>考研</translation></message>
    <message><source>Student login</source><translation>学生登录</translation></message>
    <message><source>Study abroadfor kaiyo</source><translation>留学</translation></message>
    <message><source>Teacher login</source><translation>教师登录</translation></message>
</context>
<context>
    <name>KyCourseItemWidget</name>
    <message><source>%1 Later</source><translation>%1后</translation></message>
    <message><source>%1hour</source><translation>%1小时</translation></message>
    <message><source>%1minute</source><translation>%1分钟</translation></message>
    <message><source>Debug Course</source><translation>调试课</translation></message>
    <message><source>Less than a minute</source><translation>不到一分钟</translation></message>
    <message><source>Trial Course</source><translation>试听课</translation></message>
    <message><source>complete</source><translation>已结束</translation></message>
    <message><source>ongoing</source><translation>进行中</translation></message>
</context>
<context>
    <name>KyCourseListWidget</name>
    <message><source>Are you sure to quit?</source><translation>确定要退出吗？</translation></message>
    <message><source>Cancel</source><translation>取消</translation></message>
    <message><source>OK</source><translation>确定</translation></message>
    <message><source>Student class name</source><translation>学生/课程名称</translation></message>
    <message><source>Student</source><translation>学生</translation></message>
    <message><source>Teacher</source><translation>教师</translation></message>
</context>
<context>
    <name>KyEnterRoomWaitWindow</name>
    <message><source>Entering the classroom, please wait a moment</source><translation>正在进入教室，请稍候</translation></message>
    <message><source>I Know</source><translation>我知道了</translation></message>
    <message><source>Retry</source><translation>重试</translation></message>
</context>
</TS>
